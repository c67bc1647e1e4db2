#include "ui/input/HorizontalDragDetector.hpp"

#include <cmath>

namespace orv::ui::input {

using platform::concurrent::CancelledError;
using platform::concurrent::Task;

namespace {

const PointerInputChange* changeOf(const PointerEvent& event, PointerId id) {
    for (const auto& c : event.changes) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// The change that took the pointer past the slop, or nothing when the pointer was lifted or taken before.
Task<std::optional<std::pair<PointerInputChange, float>>> awaitHorizontalSlop(PointerInputScope scope, PointerId id) {
    float slop = scope.density().toPx(scope.viewConfiguration().touchSlop).value;
    float total = 0.f;
    for (;;) {
        PointerEvent event = co_await scope.awaitPointerEvent(PointerEventPass::MAIN);
        const PointerInputChange* change = changeOf(event, id);
        if (!change || !change->pressed || change->isConsumed())
            co_return std::nullopt;
        total += change->position.x - change->previousPosition.x;
        if (std::abs(total) > slop) {
            change->consume();
            co_return std::make_pair(*change, total - std::copysign(slop, total));
        }
        PointerEvent final = co_await scope.awaitPointerEvent(PointerEventPass::FINAL);
        const PointerInputChange* after = changeOf(final, id);
        if (!after || after->isConsumed())
            co_return std::nullopt;
    }
}

Task<void> oneDrag(PointerInputScope scope, HorizontalDragCallbacks callbacks) {
    PointerInputChange down = co_await awaitFirstDown(scope, RequireUnconsumed::NO);
    auto start = co_await awaitHorizontalSlop(scope, down.id);
    if (!start)
        co_return;
    if (callbacks.onDragStart)
        callbacks.onDragStart(start->first.position);
    if (callbacks.onHorizontalDrag)
        callbacks.onHorizontalDrag(start->first, start->second);
    bool ended = false;
    try {
        while (!ended) {
            PointerEvent event = co_await scope.awaitPointerEvent(PointerEventPass::MAIN);
            const PointerInputChange* change = changeOf(event, down.id);
            if (!change || change->isConsumed()) {
                ended = true;
                if (callbacks.onDragCancel)
                    callbacks.onDragCancel();
            } else if (!change->pressed) {
                ended = true;
                change->consume();
                if (callbacks.onDragEnd)
                    callbacks.onDragEnd();
            } else {
                float dx = change->position.x - change->previousPosition.x;
                if (dx != 0.f) {
                    if (callbacks.onHorizontalDrag)
                        callbacks.onHorizontalDrag(*change, dx);
                    change->consume();
                }
            }
        }
    } catch (const CancelledError&) {
        if (!ended && callbacks.onDragCancel)
            callbacks.onDragCancel();
        throw;
    }
}

}  // namespace

Task<void> detectHorizontalDragGestures(PointerInputScope scope, HorizontalDragCallbacks callbacks) {
    co_await awaitEachGesture(scope, [callbacks](PointerInputScope s) { return oneDrag(s, callbacks); });
}

}  // namespace orv::ui::input
