#pragma once

#include <cstdint>
#include <memory>

#include "platform/concurrent/Job.hpp"
#include "platform/concurrent/Task.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::ui::scroll {

enum class Orientation { VERTICAL, HORIZONTAL };

// What a scrolling container moves: a scroll position on one axis that takes deltas in pixels (positive: towards
// the end). A drag moves it directly; longer work (a fling, an animation) runs as its one scroll, which a new
// scroll, a press or stopScroll() cancels. Held by shared pointer (gestures keep it across frames).
// Thread affinity: main thread only.
class ScrollableState {
  public:
    virtual ~ScrollableState() = default;

    // Scrolls by up to `delta` pixels now and returns what was taken (less at an end).
    virtual float dispatchRawDelta(float delta) = 0;
    virtual bool canScrollForward() const = 0;
    virtual bool canScrollBackward() const = 0;
    // Scrolls to the content's end (or start) at once; returns the pixels moved (towards the end positive), or 1
    // (-1) for a jump the next layout measures, 0 when it was there already. By default a delta as large as can be.
    virtual int scrollToEnd(bool end);

    // Observable: whether a drag or a scroll runs.
    bool isScrollInProgress() const { return inProgress_.value() > 0; }
    // Whether a launched scroll (a fling, an animation) runs; a press stops it.
    bool hasRunningScroll() const { return job_ && !job_->isCancelled(); }
    // Cancels the running scroll's job; the position stays where it is.
    void stopScroll();
    // A drag moving the state by dispatchRawDelta, from its start to its end.
    void beginDrag();
    void endDrag();

    // Runs `work` as `state`'s scroll in the calling job: a scroll running in another job is cancelled first, and
    // while `work` runs, isScrollInProgress() holds and stopScroll() cancels this job.
    static platform::concurrent::Task<void> scroll(std::shared_ptr<ScrollableState> state,
                                                   platform::concurrent::Task<void> work);

  private:
    runtime::MutableState<int> inProgress_{0};
    platform::concurrent::JobPtr job_;
    uint64_t run_ = 0;
};

}  // namespace orv::ui::scroll
