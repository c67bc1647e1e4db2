#include "platform/concurrent/Job.hpp"

namespace orv::platform::concurrent {

bool Job::isCompleted() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

void Job::invokeOnCompletion(std::function<void()> handler) {
    {
        std::lock_guard lock(mutex_);
        if (!completed_) {
            handlers_.push_back(std::move(handler));
            return;
        }
    }
    handler();
}

void Job::joinBlocking() const {
    std::unique_lock lock(mutex_);
    completedChanged_.wait(lock, [this] { return completed_; });
}

void Job::markCompleted() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        if (completed_)
            return;
        completed_ = true;
        handlers.swap(handlers_);
    }
    completedChanged_.notify_all();
    for (auto& handler : handlers)
        handler();
}

}  // namespace orv::platform::concurrent
