#include "platform/concurrent/TimerQueue.hpp"

namespace orv::platform::concurrent::detail {

void TimerQueue::add(int64_t atMs, Runnable task) {
    timers_.push(Timer{atMs, nextSequence_++, std::move(task)});
}

std::optional<int64_t> TimerQueue::nextAtMs() const {
    if (timers_.empty())
        return std::nullopt;
    return timers_.top().atMs;
}

std::optional<Runnable> TimerQueue::popDue(int64_t nowMs) {
    if (timers_.empty() || timers_.top().atMs > nowMs)
        return std::nullopt;
    // priority_queue::top is const; the task is moved out just before the pop discards it.
    Runnable task = std::move(const_cast<Timer&>(timers_.top()).task);
    timers_.pop();
    return task;
}

}  // namespace orv::platform::concurrent::detail
