#pragma once

#include <exception>
#include <optional>
#include <stop_token>
#include <type_traits>

#include "platform/concurrent/Suspension.hpp"

namespace orv::platform::concurrent {

namespace detail {
template <typename F>
auto callWithStopToken(F& fn, std::stop_token token) {
    if constexpr (std::is_invocable_v<F&, std::stop_token>) {
        return fn(std::move(token));
    } else {
        return fn();
    }
}
template <typename F>
using BlockingResult = decltype(callWithStopToken(std::declval<F&>(), std::stop_token{}));
}  // namespace detail

template <typename F>
class WithContextAwaiter : detail::Suspension {
    using R = detail::BlockingResult<F>;

  public:
    WithContextAwaiter(DispatcherPtr target, F fn) : target_(std::move(target)), fn_(std::move(fn)) {}
    bool await_ready() const noexcept { return false; }
    template <detail::HasContext P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        begin(handle);
        if (cancelled())
            return false;
        target_->post([this, resumer = resumer_] {
            try {
                if constexpr (std::is_void_v<R>) {
                    detail::callWithStopToken(fn_, context_->job->stopToken());
                } else {
                    result_.emplace(detail::callWithStopToken(fn_, context_->job->stopToken()));
                }
            } catch (...) {
                error_ = std::current_exception();
            }
            // The coroutine may resume (and this awaiter go away) from here on: touch nothing of `this`.
            resumer->fire();
        });
        return suspendNow();
    }
    R await_resume() {
        end();
        context_->throwIfCancelled();
        if (error_)
            std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<R>)
            return std::move(*result_);
    }

  private:
    DispatcherPtr target_;
    F fn_;
    std::conditional_t<std::is_void_v<R>, char, std::optional<R>> result_{};
    std::exception_ptr error_;
};

// Runs the blocking function `fn` (taking nothing or a std::stop_token) on `target` and resumes the coroutine
// on its own dispatcher with fn's result or exception. A cancellation is seen by fn through its stop token; the
// coroutine waits for fn to return and then throws CancelledError.
template <typename F>
WithContextAwaiter<F> withContext(DispatcherPtr target, F fn) {
    return WithContextAwaiter<F>(std::move(target), std::move(fn));
}

}  // namespace orv::platform::concurrent
