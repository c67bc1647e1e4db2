// scrollable: one gesture loop per element. It waits for every event in the INITIAL pass (outermost first), so a
// press can stop a fling before the content sees it. A wheel event is looked at again in the MAIN pass, after the
// scrollables inside had their chance to consume it. A press starts a drag attempt: the rest of the press's
// dispatch is let by (FINAL), then each move counts towards the slop in MAIN (after the content) and is given up
// when someone consumed it; past the slop this element consumes every move and scrolls by it. The release's
// velocity (from all positions since the press) starts a fling, launched in the composition's scope as the state's
// scroll, so the gesture goes on taking presses while it runs.
#include "ui/scroll/Scrollable.hpp"

#include <cmath>
#include <tuple>

#include "platform/concurrent/Scope.hpp"
#include "ui/animation/Animatable.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/scroll/VelocityTracker.hpp"

namespace orv::ui::scroll {

using input::Interaction;
using input::Offset;
using input::PointerEvent;
using input::PointerEventPass;
using input::PointerInputChange;
using input::PointerInputScope;
using platform::concurrent::CancelledError;
using platform::concurrent::Task;

namespace {

struct ScrollableData {
    std::shared_ptr<ScrollableState> state;
    Orientation orientation;
    bool reverse;
    std::optional<input::MutableInteractionSource> source;
    std::shared_ptr<runtime::FrameClock> clock;

    float along(Offset p) const { return orientation == Orientation::VERTICAL ? p.y : p.x; }
    // The scroll delta for a pointer movement: content follows the pointer.
    float scrollFor(float pointerDelta) const { return reverse ? pointerDelta : -pointerDelta; }
    void report(Interaction::Kind kind, uint64_t id) const {
        if (source)
            source->emit(Interaction{kind, id, {}});
    }
};

const PointerInputChange* changeOf(const PointerEvent& event, input::PointerId id) {
    for (const auto& c : event.changes) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

Task<void> decay(std::shared_ptr<ScrollableState> state, std::shared_ptr<runtime::FrameClock> clock, float velocity) {
    animation::Animatable<float> travelled(0.f, clock);
    auto last = std::make_shared<float>(0.f);
    co_await travelled.animateDecay(velocity, {}, [state, last](const float& at) {
        float step = at - *last;
        *last = at;
        float taken = state->dispatchRawDelta(step);
        return std::abs(taken - step) < 0.5f;
    });
}

Task<void> fling(std::shared_ptr<ScrollableState> state, std::shared_ptr<runtime::FrameClock> clock, float velocity) {
    co_await ScrollableState::scroll(state, decay(state, clock, velocity));
}

void takeWheel(const PointerInputScope& scope, const PointerEvent& event) {
    auto data = scope.data<ScrollableData>();
    for (const auto& change : event.changes) {
        if (change.isConsumed())
            continue;
        Offset notches = change.scrollDelta;
        if (event.modifiers.shift)
            notches = {notches.x + notches.y, 0.f};
        float amount = data->along(notches);
        if (amount == 0.f)
            continue;
        float delta = amount * scope.density().toPx(WHEEL_NOTCH).value * (data->reverse ? -1.f : 1.f);
        if (delta > 0.f ? !data->state->canScrollForward() : !data->state->canScrollBackward())
            continue;
        change.consume();
        data->state->stopScroll();
        data->state->dispatchRawDelta(delta);
    }
}

// After the slop: every move scrolls, the release flings. Returns when the drag ended or was taken.
Task<void> drag(PointerInputScope scope, input::PointerId id, float firstDelta, VelocityTracker tracker) {
    auto data = scope.data<ScrollableData>();
    auto state = data->state;
    uint64_t dragId = data->source ? data->source->nextPressId() : 0;
    data->report(Interaction::Kind::DRAG_START, dragId);
    state->beginDrag();
    bool ended = false;
    auto end = [&](Interaction::Kind kind) {
        ended = true;
        state->endDrag();
        data->report(kind, dragId);
    };
    try {
        state->dispatchRawDelta(data->scrollFor(firstDelta));
        while (!ended) {
            PointerEvent event = co_await scope.awaitPointerEvent(PointerEventPass::MAIN);
            const PointerInputChange* change = changeOf(event, id);
            if (!change || change->isConsumed()) {
                end(Interaction::Kind::DRAG_CANCEL);
                break;
            }
            tracker.addPosition(change->uptimeMs, change->position);
            float moved = data->along(change->positionChange());
            if (moved != 0.f)
                state->dispatchRawDelta(data->scrollFor(moved));
            change->consume();
            if (!change->pressed) {
                end(Interaction::Kind::DRAG_STOP);
                float velocity = data->scrollFor(data->along(tracker.calculateVelocity()));
                if (velocity != 0.f && data->clock)
                    scope.coroutineScope().launch(fling(state, data->clock, velocity));
            }
        }
    } catch (const CancelledError&) {
        if (!ended)
            end(Interaction::Kind::DRAG_CANCEL);
        throw;
    }
}

// From a press: waits for the slop on the axis, then drags. Returns early for a tap or a move someone else took.
Task<void> pressAndDrag(PointerInputScope scope, PointerInputChange down) {
    auto data = scope.data<ScrollableData>();
    if (data->state->hasRunningScroll()) {
        data->state->stopScroll();
        down.consume();
    }
    VelocityTracker tracker;
    tracker.addPosition(down.uptimeMs, down.position);
    co_await scope.awaitPointerEvent(PointerEventPass::FINAL);
    float slop = scope.density().toPx(scope.viewConfiguration().touchSlop).value;
    float total = 0.f;
    for (;;) {
        PointerEvent event = co_await scope.awaitPointerEvent(PointerEventPass::MAIN);
        const PointerInputChange* change = changeOf(event, down.id);
        if (!change || !change->pressed || change->isConsumed())
            co_return;
        tracker.addPosition(change->uptimeMs, change->position);
        total += data->along(change->positionChange());
        if (std::abs(total) > slop) {
            change->consume();
            co_await drag(scope, down.id, total - std::copysign(slop, total), tracker);
            co_return;
        }
        PointerEvent final = co_await scope.awaitPointerEvent(PointerEventPass::FINAL);
        const PointerInputChange* after = changeOf(final, down.id);
        if (!after || after->isConsumed())
            co_return;
    }
}

Task<void> scrollGesture(PointerInputScope scope) {
    for (;;) {
        PointerEvent event = co_await scope.awaitPointerEvent(PointerEventPass::INITIAL);
        if (event.changes.empty())
            continue;
        if (event.type == input::PointerEventType::SCROLL) {
            PointerEvent main = co_await scope.awaitPointerEvent(PointerEventPass::MAIN);
            takeWheel(scope, main);
            continue;
        }
        if (event.changes.front().changedToDownIgnoreConsumed())
            co_await pressAndDrag(scope, event.changes.front());
    }
}

Task<void> noGesture(PointerInputScope) {
    co_return;
}

}  // namespace

layout::Modifier scrollable(std::shared_ptr<ScrollableState> state, Orientation orientation,
                            ScrollableOptions options) {
    auto clock = runtime::isComposing() ? runtime::currentComposer().frameClock() : nullptr;
    auto keys = std::make_tuple(static_cast<const void*>(state.get()), static_cast<int>(orientation), options.enabled,
                                options.reverseDirection);
    auto data = std::make_shared<ScrollableData>(
        ScrollableData{std::move(state), orientation, options.reverseDirection, options.interactionSource, clock});
    input::GestureBlock block = options.enabled ? input::GestureBlock(scrollGesture) : input::GestureBlock(noGesture);
    return input::pointerInput(keys, std::move(block), std::move(data));
}

}  // namespace orv::ui::scroll
