// FrameClock: waiters_ holds the coroutines suspended in nextFrame(). enqueue() adds one (and asks for a frame when
// the list was empty); sendFrame() takes the whole list, stores the frame time for each and fires its resumer (the
// resumption is posted to the coroutine's dispatcher). A cancelled waiter was already woken by its job; firing it
// again does nothing.
#include "ui/runtime/FrameClock.hpp"

namespace orv::ui::runtime {

void FrameClock::enqueue(Waiter waiter) {
    bool first = waiters_.empty();
    waiters_.push_back(std::move(waiter));
    if (first && requestFrame_)
        requestFrame_();
}

void FrameClock::sendFrame(int64_t frameTimeMs) {
    auto waiting = std::move(waiters_);
    waiters_.clear();
    for (auto& w : waiting) {
        *w.time = frameTimeMs;
        w.resumer->fire();
    }
}

}  // namespace orv::ui::runtime
