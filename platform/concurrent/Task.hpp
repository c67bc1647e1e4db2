#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Job.hpp"

namespace orv::platform::concurrent {

// What a running coroutine belongs to: its job (for cancellation) and the dispatcher it resumes on.
// One context lives in each launched job's root frame; every Task awaited under it points to the same one.
struct CoroutineContext {
    JobPtr job;
    DispatcherPtr dispatcher;

    void throwIfCancelled() const {
        if (job->isCancelled())
            throw CancelledError{};
    }
};

namespace detail {

// Every promise of ours carries the context, so awaiters can find the job and the dispatcher.
struct PromiseBase {
    CoroutineContext* context = nullptr;
    std::coroutine_handle<> continuation;
};

template <typename P>
concept HasContext = requires(P& promise) {
    { promise.context } -> std::convertible_to<CoroutineContext*>;
};

template <typename T>
struct TaskResult {
    std::variant<std::monostate, T, std::exception_ptr> value;
    template <typename U>
    void return_value(U&& result) {
        value.template emplace<1>(std::forward<U>(result));
    }
    T take() {
        if (value.index() == 2)
            std::rethrow_exception(std::get<2>(value));
        return std::move(std::get<1>(value));
    }
    void fail(std::exception_ptr error) { value.template emplace<2>(std::move(error)); }
};

template <>
struct TaskResult<void> {
    std::exception_ptr error;
    void return_void() {}
    void take() {
        if (error)
            std::rethrow_exception(error);
    }
    void fail(std::exception_ptr e) { error = std::move(e); }
};

}  // namespace detail

// A lazy coroutine returning T. It starts when awaited (or when a Scope launches it) and resumes its awaiter when
// it ends. A coroutine takes its parameters by value and is never a capturing lambda: references and captures
// would dangle across suspensions. Thread affinity: runs on its context's dispatcher.
template <typename T = void>
class [[nodiscard]] Task {
  public:
    struct promise_type : detail::PromiseBase, detail::TaskResult<T> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
                auto next = self.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { this->fail(std::current_exception()); }
    };

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() { destroy(); }

    bool await_ready() const noexcept { return false; }
    template <detail::HasContext P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        handle_.promise().context = parent.promise().context;
        handle_.promise().continuation = parent;
        return handle_;
    }
    T await_resume() { return handle_.promise().take(); }

  private:
    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    void destroy() {
        if (handle_)
            handle_.destroy();
    }
    std::coroutine_handle<promise_type> handle_;
};

namespace detail {

// The frame at the bottom of a launched job: it owns the context, awaits the job's task, reports a failure and
// marks the job completed. It destroys itself when done.
struct RootCoroutine {
    struct promise_type {
        CoroutineContext ownContext;
        CoroutineContext* context = &ownContext;

        template <typename... Args>
        promise_type(Task<void>&, const JobPtr& job, const DispatcherPtr& dispatcher, Args&...)
            : ownContext{job, dispatcher} {}

        RootCoroutine get_return_object() {
            return RootCoroutine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

}  // namespace detail
}  // namespace orv::platform::concurrent
