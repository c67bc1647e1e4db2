#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace orv::platform::concurrent {

// One unit of launched work: a coroutine or a blocking function. It is active until it completes; cancel()
// asks it to stop (its coroutine throws CancelledError at the next suspension, a blocking function sees its stop
// token) and it completes once it has unwound. Thread affinity: any thread.
class Job {
  public:
    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    void cancel() { stop_.request_stop(); }
    bool isCancelled() const { return stop_.stop_requested(); }
    bool isCompleted() const;
    bool isActive() const { return !isCancelled() && !isCompleted(); }
    std::stop_token stopToken() const { return stop_.get_token(); }

    // Calls `handler` once the job has completed: at once on this thread if it has, else on the completing thread.
    void invokeOnCompletion(std::function<void()> handler);
    // Blocks the calling thread until the job has completed. Never call it on the thread that must run the job.
    void joinBlocking() const;

    // Called once by whoever ran the job, after its work has ended.
    void markCompleted();

  private:
    std::stop_source stop_;
    mutable std::mutex mutex_;  // guards completed_ and handlers_
    mutable std::condition_variable completedChanged_;
    bool completed_ = false;
    std::vector<std::function<void()>> handlers_;
};

using JobPtr = std::shared_ptr<Job>;

}  // namespace orv::platform::concurrent
