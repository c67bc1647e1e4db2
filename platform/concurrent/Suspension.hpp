#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "platform/concurrent/Task.hpp"
#include "platform/concurrent/detail/Resumer.hpp"

namespace orv::platform::concurrent::detail {

// The common steps of our awaiters: find the coroutine's context, make its resumer, let a cancellation wake it,
// and arm the resumer last. Awaiters deriving from it are neither copied nor moved (they live in the frame).
class Suspension {
  public:
    Suspension() = default;
    Suspension(const Suspension&) = delete;
    Suspension& operator=(const Suspension&) = delete;

  protected:
    template <HasContext P>
    void begin(std::coroutine_handle<P> handle) {
        context_ = handle.promise().context;
        resumer_ = std::make_shared<Resumer>(handle, context_->dispatcher);
    }
    bool cancelled() const { return context_->job->isCancelled(); }
    void wakeOnCancel() {
        onCancel_.emplace(context_->job->stopToken(), [resumer = resumer_] { resumer->fire(); });
    }
    // The last step of await_suspend: false means "do not suspend", the wake-up came already.
    bool suspendNow() { return resumer_->arm(); }
    // The first step of await_resume.
    void end() { onCancel_.reset(); }

    CoroutineContext* context_ = nullptr;
    std::shared_ptr<Resumer> resumer_;
    std::optional<std::stop_callback<std::function<void()>>> onCancel_;
};

}  // namespace orv::platform::concurrent::detail
