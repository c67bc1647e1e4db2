#include "ui/input/PointerInputScope.hpp"

#include <algorithm>

namespace orv::ui::input {

using platform::concurrent::Task;

namespace detail {
void PointerInputScopeData::offer(const PointerEvent& event, PointerEventPass pass) {
    if (!waiter || waiter->pass != pass)
        return;
    PointerWaiter taken = std::move(*waiter);
    waiter.reset();
    *taken.event = event;
    currentEvent = event;
    taken.resumer->fireInline();
}
}  // namespace detail

namespace {
bool allUp(const PointerEvent& event) {
    return std::all_of(event.changes.begin(), event.changes.end(), [](const auto& c) { return !c.pressed; });
}
}  // namespace

Task<PointerInputChange> awaitFirstDown(PointerInputScope scope, RequireUnconsumed requireUnconsumed,
                                        PointerEventPass pass) {
    for (;;) {
        PointerEvent event = co_await scope.awaitPointerEvent(pass);
        if (event.changes.empty())
            continue;
        bool allDown = std::all_of(event.changes.begin(), event.changes.end(), [&](const PointerInputChange& c) {
            return requireUnconsumed == RequireUnconsumed::YES ? c.changedToDown() : c.changedToDownIgnoreConsumed();
        });
        if (allDown)
            co_return event.changes.front();
    }
}

Task<void> awaitAllPointersUp(PointerInputScope scope) {
    if (allUp(scope.currentEvent()))
        co_return;
    for (;;) {
        PointerEvent event = co_await scope.awaitPointerEvent(PointerEventPass::FINAL);
        if (allUp(event))
            co_return;
    }
}

Task<void> awaitEachGesture(PointerInputScope scope, GestureBlock block) {
    for (;;) {
        co_await block(scope);
        co_await awaitAllPointersUp(scope);
    }
}

Task<std::optional<PointerInputChange>> waitForUpOrCancellation(PointerInputScope scope) {
    for (;;) {
        PointerEvent event = co_await scope.awaitPointerEvent(PointerEventPass::MAIN);
        bool cancelled = std::any_of(event.changes.begin(), event.changes.end(), [&](const PointerInputChange& c) {
            return c.isConsumed() || c.isOutOfBounds(scope.size());
        });
        if (cancelled)
            co_return std::nullopt;
        if (allUp(event))
            co_return event.changes.front();
        // Someone outside may take the gesture after this handler looked at it.
        PointerEvent final = co_await scope.awaitPointerEvent(PointerEventPass::FINAL);
        if (std::any_of(final.changes.begin(), final.changes.end(), [](const auto& c) { return c.isConsumed(); }))
            co_return std::nullopt;
    }
}

}  // namespace orv::ui::input
