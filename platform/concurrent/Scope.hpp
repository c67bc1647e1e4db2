#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <unordered_set>

#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Job.hpp"
#include "platform/concurrent/Task.hpp"

namespace orv::platform::concurrent {

// A supervisor over launched jobs: a job that fails is reported (reportUncaught, under the scope's name) and the
// others go on; cancel() cancels every job, and a job launched after that is cancelled before it starts.
// Destroying the scope cancels its jobs; they finish unwinding on their dispatchers.
// Thread affinity: any thread.
class Scope {
  public:
    Scope(std::string name, DispatcherPtr dispatcher);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Starts `task` on the scope's dispatcher (or the one given). The start is posted, never run inline.
    JobPtr launch(Task<void> task);
    JobPtr launch(DispatcherPtr dispatcher, Task<void> task);
    // Runs a blocking function on `dispatcher`; it receives the job's stop token.
    JobPtr launchBlocking(DispatcherPtr dispatcher, std::function<void(std::stop_token)> work);

    void cancel();
    bool isActive() const { return !stop_.stop_requested(); }
    std::stop_token stopToken() const { return stop_.get_token(); }
    const DispatcherPtr& dispatcher() const { return dispatcher_; }
    const std::string& name() const { return name_; }
    size_t activeJobCount() const;

  private:
    struct Jobs {
        std::mutex mutex;  // guards active
        std::unordered_set<Job*> active;
    };
    JobPtr registerJob();

    std::string name_;
    DispatcherPtr dispatcher_;
    std::stop_source stop_;
    std::shared_ptr<Jobs> jobs_ = std::make_shared<Jobs>();
};

}  // namespace orv::platform::concurrent
