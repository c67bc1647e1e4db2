// ScrollState: dispatchRawDelta adds the delta and the kept fractional rest to the value, clamps the sum to the
// range, moves the value by the whole-pixel part (rounded halves up) and keeps the rest. At an end the rest is
// dropped and only what fit counts as taken. animateScrollTo runs a float Animatable from the value to the target
// and dispatches each frame's step; a step that does not fit (the range changed) ends it.
#include "ui/scroll/ScrollState.hpp"

#include <algorithm>
#include <cmath>

#include "ui/animation/Animatable.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::ui::scroll {

using platform::concurrent::Task;

namespace detail {

float ScrollStateCore::dispatchRawDelta(float delta) {
    int current = value.peek();
    float absolute = static_cast<float>(current) + delta + accumulator;
    float clamped = std::clamp(absolute, 0.f, static_cast<float>(maxValue.peek()));
    bool atEnd = absolute != clamped;
    float consumed = clamped - static_cast<float>(current);
    int whole = unit::roundHalfUp(consumed);
    value.setValue(current + whole);
    accumulator = atEnd ? 0.f : consumed - static_cast<float>(whole);
    return atEnd ? static_cast<float>(whole) : delta;
}

void ScrollStateCore::setLayout(int max, int viewport) {
    max = std::max(0, max);
    maxValue.setValue(max);
    viewportSize.setValue(viewport);
    if (value.peek() > max) {
        value.setValue(max);
        accumulator = 0.f;
    }
}

}  // namespace detail

namespace {

Task<void> animateSteps(std::shared_ptr<detail::ScrollStateCore> core, int target, animation::SpringSpec spec) {
    float from = static_cast<float>(core->value.peek());
    animation::Animatable<float> position(from, core->clock);
    auto last = std::make_shared<float>(from);
    co_await position.animateTo(static_cast<float>(target), spec, 0.f, [core, last](const float& at) {
        float step = at - *last;
        *last = at;
        float taken = core->dispatchRawDelta(step);
        return std::abs(taken - step) < 0.5f;
    });
}

Task<void> animateScroll(std::shared_ptr<detail::ScrollStateCore> core, int value, animation::SpringSpec spec) {
    int target = std::clamp(value, 0, core->maxValue.peek());
    if (!core->clock) {
        core->stopScroll();
        core->dispatchRawDelta(static_cast<float>(target - core->value.peek()));
        co_return;
    }
    co_await ScrollableState::scroll(core, animateSteps(core, target, spec));
}

}  // namespace

ScrollState::ScrollState(int initial, std::shared_ptr<runtime::FrameClock> clock)
    : core_(std::make_shared<detail::ScrollStateCore>(initial, std::move(clock))) {}

float ScrollState::scrollTo(int value) const {
    core_->stopScroll();
    core_->accumulator = 0.f;
    return core_->dispatchRawDelta(static_cast<float>(value - core_->value.peek()));
}

Task<void> ScrollState::animateScrollTo(int value, animation::SpringSpec spec) const {
    return animateScroll(core_, value, spec);
}

ScrollState rememberScrollState(int initial, const runtime::Site& site) {
    auto clock = runtime::currentComposer().frameClock();
    auto& state = runtime::rememberSaveable([&] { return ScrollState(initial, clock); }, site);
    // A state restored from another composition animates on this one's frames.
    state.setFrameClock(clock);
    return state;
}

}  // namespace orv::ui::scroll
