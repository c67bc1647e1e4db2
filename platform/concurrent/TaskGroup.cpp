#include "platform/concurrent/TaskGroup.hpp"

#include <utility>

#include "platform/concurrent/CancelledError.hpp"

namespace orv::platform::concurrent {

TaskGroup::TaskGroup(std::stop_token parent) : parent_(std::move(parent)) {
    if (parent_.stop_possible())
        parentStop_.emplace(parent_, [this] { stop_.request_stop(); });
}

TaskGroup::~TaskGroup() {
    stop_.request_stop();
    joinThreads();
}

void TaskGroup::spawn(std::function<void(std::stop_token)> work) {
    threads_.emplace_back([this, work = std::move(work)] {
        try {
            work(stop_.get_token());
        } catch (const CancelledError&) {
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                if (!firstFailure_)
                    firstFailure_ = std::current_exception();
            }
            stop_.request_stop();
        }
    });
}

void TaskGroup::joinThreads() {
    for (auto& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
    threads_.clear();
}

void TaskGroup::join() {
    joinThreads();
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        failure = std::exchange(firstFailure_, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
    if (parent_.stop_requested())
        throw CancelledError{};
}

}  // namespace orv::platform::concurrent
