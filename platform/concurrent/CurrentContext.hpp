#pragma once

#include "platform/concurrent/Task.hpp"

namespace orv::platform::concurrent {

class CurrentContextAwaiter {
  public:
    bool await_ready() const noexcept { return false; }
    template <detail::HasContext P>
    bool await_suspend(std::coroutine_handle<P> handle) noexcept {
        context_ = handle.promise().context;
        return false;
    }
    CoroutineContext& await_resume() const noexcept { return *context_; }

  private:
    CoroutineContext* context_ = nullptr;
};

// co_await currentContext(): the running coroutine's job and dispatcher, without suspending (so work that must
// be stoppable from outside, such as a running animation, can hand out its job).
inline CurrentContextAwaiter currentContext() {
    return {};
}

}  // namespace orv::platform::concurrent
