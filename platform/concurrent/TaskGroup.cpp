#include "platform/concurrent/TaskGroup.hpp"

#include <utility>

#include "platform/concurrent/CancelledError.hpp"

namespace orv::platform::concurrent {

TaskGroup::TaskGroup(std::stop_token parent) : TaskGroup(nullptr, std::move(parent)) {}

TaskGroup::TaskGroup(DispatcherPtr dispatcher, std::stop_token parent)
    : dispatcher_(std::move(dispatcher)), parent_(std::move(parent)) {
    if (parent_.stop_possible())
        parentStop_.emplace(parent_, [shared = shared_] { shared->stop.request_stop(); });
}

TaskGroup::~TaskGroup() {
    shared_->stop.request_stop();
    joinAll();
}

void TaskGroup::run(Shared& shared, const std::function<void(std::stop_token)>& work) {
    try {
        work(shared.stop.get_token());
    } catch (const CancelledError&) {
    } catch (...) {
        {
            std::lock_guard lock(shared.mutex);
            if (!shared.firstFailure)
                shared.firstFailure = std::current_exception();
        }
        shared.stop.request_stop();
    }
}

void TaskGroup::spawn(std::function<void(std::stop_token)> work) {
    if (!dispatcher_) {
        threads_.emplace_back([shared = shared_, work = std::move(work)] { run(*shared, work); });
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->running;
    }
    dispatcher_->post([shared = shared_, work = std::move(work)] {
        run(*shared, work);
        std::lock_guard lock(shared->mutex);
        if (--shared->running == 0)
            shared->finished.notify_all();
    });
}

void TaskGroup::joinAll() {
    for (auto& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
    threads_.clear();
    std::unique_lock lock(shared_->mutex);
    shared_->finished.wait(lock, [this] { return shared_->running == 0; });
}

void TaskGroup::join() {
    joinAll();
    std::exception_ptr failure;
    {
        std::lock_guard lock(shared_->mutex);
        failure = std::exchange(shared_->firstFailure, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
    if (parent_.stop_requested())
        throw CancelledError{};
}

}  // namespace orv::platform::concurrent
