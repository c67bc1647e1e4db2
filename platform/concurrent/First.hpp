#pragma once

#include <functional>
#include <optional>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Suspension.hpp"

namespace orv::platform::concurrent {

template <typename T>
class FirstAwaiter : detail::Suspension {
  public:
    FirstAwaiter(Flow<T> flow, std::function<bool(const T&)> predicate)
        : flow_(std::move(flow)), predicate_(std::move(predicate)) {}
    bool await_ready() const noexcept { return false; }
    template <detail::HasContext P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        begin(handle);
        if (cancelled())
            return false;
        subscription_ = flow_.collect(context_->dispatcher, [this, resumer = resumer_](const T& value) {
            if (result_ || !predicate_(value))
                return;
            result_.emplace(value);
            resumer->fire();
        });
        wakeOnCancel();
        return suspendNow();
    }
    T await_resume() {
        end();
        subscription_.unsubscribe();
        context_->throwIfCancelled();
        return std::move(*result_);
    }

  private:
    Flow<T> flow_;
    std::function<bool(const T&)> predicate_;
    Subscription subscription_;
    std::optional<T> result_;
};

// co_await first(flow): the first value the flow gives, then the collection stops.
template <typename T>
FirstAwaiter<T> first(const Flow<T>& flow) {
    return FirstAwaiter<T>(flow, [](const T&) { return true; });
}

// co_await first(flow, predicate): the first value that matches.
template <typename T, typename Predicate>
FirstAwaiter<T> first(const Flow<T>& flow, Predicate predicate) {
    return FirstAwaiter<T>(flow, std::move(predicate));
}

}  // namespace orv::platform::concurrent
