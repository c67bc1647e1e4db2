#pragma once

#include <cstdint>

#include "platform/concurrent/Suspension.hpp"

namespace orv::platform::concurrent {

class DelayAwaiter : detail::Suspension {
  public:
    explicit DelayAwaiter(int64_t ms) : ms_(ms) {}
    bool await_ready() const noexcept { return false; }
    template <detail::HasContext P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        begin(handle);
        if (cancelled() || ms_ <= 0)
            return false;
        Dispatcher& dispatcher = *context_->dispatcher;
        dispatcher.postAt(dispatcher.clock().nowMs() + ms_, [resumer = resumer_] { resumer->fireInline(); });
        wakeOnCancel();
        return suspendNow();
    }
    void await_resume() {
        end();
        context_->throwIfCancelled();
    }

  private:
    int64_t ms_;
};

// Suspends the coroutine for `ms` on its dispatcher's clock; a cancellation wakes it at once with CancelledError.
// A delay of zero or less does not suspend but still checks for cancellation.
inline DelayAwaiter delay(int64_t ms) {
    return DelayAwaiter(ms);
}

}  // namespace orv::platform::concurrent
