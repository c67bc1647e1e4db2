#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace orv::platform::concurrent {

// Structured parallel work for blocking code: each spawned function runs on a thread of its own; the first one
// that fails (with anything but a cancellation) stops the others through their stop token; join() waits for all
// and then rethrows that first failure, or CancelledError when the parent's stop token stopped the group.
// The destructor stops and joins whatever is still running. Thread affinity: spawn and join on the owning thread.
class TaskGroup {
  public:
    explicit TaskGroup(std::stop_token parent = {});
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void spawn(std::function<void(std::stop_token)> work);
    void join();
    std::stop_token stopToken() const { return stop_.get_token(); }

  private:
    void joinThreads();

    std::stop_source stop_;
    std::stop_token parent_;
    std::optional<std::stop_callback<std::function<void()>>> parentStop_;
    std::mutex mutex_;  // guards firstFailure_
    std::exception_ptr firstFailure_;
    std::vector<std::thread> threads_;
};

}  // namespace orv::platform::concurrent
