#pragma once

#include <climits>
#include <memory>

#include "platform/concurrent/Task.hpp"
#include "ui/animation/Spring.hpp"
#include "ui/input/Interaction.hpp"
#include "ui/runtime/FrameClock.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/ScrollableState.hpp"

namespace orv::ui::scroll {

namespace detail {
class ScrollStateCore final : public ScrollableState {
  public:
    ScrollStateCore(int initial, std::shared_ptr<runtime::FrameClock> clock)
        : value(std::max(0, initial)), clock(std::move(clock)) {}
    float dispatchRawDelta(float delta) override;
    bool canScrollForward() const override { return value.value() < maxValue.value(); }
    bool canScrollBackward() const override { return value.value() > 0; }
    void setLayout(int max, int viewport);

    runtime::MutableState<int> value;
    runtime::MutableState<int> maxValue{INT_MAX};
    runtime::MutableState<int> viewportSize{0};
    float accumulator = 0.f;
    input::MutableInteractionSource interactions;
    std::shared_ptr<runtime::FrameClock> clock;
};
}  // namespace detail

// The scroll position of a verticalScroll or horizontalScroll container, in whole pixels from the start (0) to
// the maximum (the content's size beyond the viewport). The value is observable state that the container reads
// only while placing its content, so scrolling lays out again and never recomposes. Deltas keep their fractional
// rest, so many small ones add up. Until the first layout the maximum is unknown (INT_MAX); a value beyond it
// (content that shrank, a restored value) is clamped by the next layout. A handle: copies share one state.
// Thread affinity: main thread only.
class ScrollState {
  public:
    // `clock` drives animateScrollTo; without one it jumps.
    explicit ScrollState(int initial = 0, std::shared_ptr<runtime::FrameClock> clock = {});

    int value() const { return core_->value.value(); }
    int maxValue() const { return core_->maxValue.value(); }
    // The viewport's size along the scrolling axis after the last layout.
    int viewportSize() const { return core_->viewportSize.value(); }
    bool canScrollForward() const { return core_->canScrollForward(); }
    bool canScrollBackward() const { return core_->canScrollBackward(); }
    bool isScrollInProgress() const { return core_->isScrollInProgress(); }

    // Scrolls by `delta` pixels at once (clamped to the range); returns what was taken.
    float scrollBy(float delta) const { return core_->dispatchRawDelta(delta); }
    // Stops a running scroll and jumps to `value` (clamped); returns the distance moved.
    float scrollTo(int value) const;
    // Springs to `value` (clamped), frame by frame, as the state's scroll (a press or a new scroll stops it).
    platform::concurrent::Task<void> animateScrollTo(int value, animation::SpringSpec spec = {}) const;

    // Where drags of the container are reported (DRAG_START, DRAG_STOP, DRAG_CANCEL).
    const input::MutableInteractionSource& interactionSource() const { return core_->interactions; }
    // The state as the scrollable and bring-into-view machinery sees it.
    std::shared_ptr<ScrollableState> scrollableState() const { return core_; }
    // What the container's layout reports: the maximum value and the viewport's size.
    void setLayout(int maxValue, int viewportSize) const { core_->setLayout(maxValue, viewportSize); }
    void setFrameClock(std::shared_ptr<runtime::FrameClock> clock) const { core_->clock = std::move(clock); }

    bool operator==(const ScrollState& other) const { return core_ == other.core_; }

  private:
    std::shared_ptr<detail::ScrollStateCore> core_;
};

// A ScrollState kept across recompositions and saved in the saveable-state registry (restored with its value).
ScrollState rememberScrollState(int initial = 0, const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::scroll
