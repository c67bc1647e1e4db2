#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/concurrent/Dispatcher.hpp"

namespace orv::platform::concurrent {

// Structured parallel work for blocking code: each spawned function runs on a thread of its own, or as a task of
// the dispatcher the group was given (so thousands of spawns need no thousand threads); the first one that fails
// (with anything but a cancellation) stops the others through their stop token; join() waits for all and then
// rethrows that first failure, or CancelledError when the parent's stop token stopped the group.
// The destructor stops and joins whatever is still running. Thread affinity: spawn and join on the owning thread,
// which must not be one the dispatcher needs to run the spawned work.
class TaskGroup {
  public:
    explicit TaskGroup(std::stop_token parent = {});
    TaskGroup(DispatcherPtr dispatcher, std::stop_token parent);
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void spawn(std::function<void(std::stop_token)> work);
    void join();
    // Stops every spawned function through its stop token, as a failure would.
    void cancel() { shared_->stop.request_stop(); }
    std::stop_token stopToken() const { return shared_->stop.get_token(); }

  private:
    // What the spawned work shares with the group; a dispatched task keeps it alive past the group's join.
    struct Shared {
        std::mutex mutex;  // guards firstFailure and running
        std::condition_variable finished;
        std::exception_ptr firstFailure;
        size_t running = 0;
        std::stop_source stop;
    };
    static void run(Shared& shared, const std::function<void(std::stop_token)>& work);
    void joinAll();

    DispatcherPtr dispatcher_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::stop_token parent_;
    std::optional<std::stop_callback<std::function<void()>>> parentStop_;
    std::vector<std::thread> threads_;
};

}  // namespace orv::platform::concurrent
