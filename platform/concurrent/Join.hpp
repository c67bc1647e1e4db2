#pragma once

#include "platform/concurrent/Suspension.hpp"

namespace orv::platform::concurrent {

class JoinAwaiter : detail::Suspension {
  public:
    explicit JoinAwaiter(JobPtr job) : job_(std::move(job)) {}
    bool await_ready() const noexcept { return false; }
    template <detail::HasContext P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        begin(handle);
        if (cancelled())
            return false;
        job_->invokeOnCompletion([resumer = resumer_] { resumer->fire(); });
        wakeOnCancel();
        return suspendNow();
    }
    void await_resume() {
        end();
        context_->throwIfCancelled();
    }

  private:
    JobPtr job_;
};

// Suspends until `job` has completed.
inline JoinAwaiter join(JobPtr job) {
    return JoinAwaiter(std::move(job));
}

// Cancels `job` and suspends until it has unwound.
inline JoinAwaiter cancelAndJoin(JobPtr job) {
    job->cancel();
    return JoinAwaiter(std::move(job));
}

}  // namespace orv::platform::concurrent
