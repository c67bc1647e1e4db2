#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/concurrent/Suspension.hpp"

namespace orv::platform::concurrent {

// A mutex for coroutines: lock() suspends instead of blocking, waiters are served first come, first served, and a
// waiter that is cancelled leaves the line with CancelledError. Not reentrant. Thread affinity: any thread.
class AsyncMutex {
    struct Waiter {
        std::shared_ptr<detail::Resumer> resumer;
        bool granted = false;  // guarded by AsyncMutex::mutex_
    };

  public:
    // Holds the lock until destroyed (or release()d); move-only.
    class Guard {
      public:
        Guard() = default;
        explicit Guard(AsyncMutex* owner) : owner_(owner) {}
        Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                release();
                owner_ = std::exchange(other.owner_, nullptr);
            }
            return *this;
        }
        ~Guard() { release(); }
        void release() {
            if (owner_ != nullptr)
                std::exchange(owner_, nullptr)->unlock();
        }

      private:
        AsyncMutex* owner_ = nullptr;
    };

    class LockAwaiter : detail::Suspension {
      public:
        explicit LockAwaiter(AsyncMutex& owner) : owner_(owner) {}
        bool await_ready() const noexcept { return false; }
        template <detail::HasContext P>
        bool await_suspend(std::coroutine_handle<P> handle) {
            begin(handle);
            if (cancelled())
                return false;
            if (owner_.tryLockOrQueue(waiter_, resumer_)) {
                holds_ = true;
                return false;
            }
            wakeOnCancel();
            return suspendNow();
        }
        Guard await_resume();

      private:
        AsyncMutex& owner_;
        std::shared_ptr<Waiter> waiter_;
        bool holds_ = false;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    // co_await mutex.lock() gives a Guard.
    LockAwaiter lock() { return LockAwaiter(*this); }
    // Takes the lock only when it is free at once; never waits.
    std::optional<Guard> tryLock();
    bool isLocked() const;

  private:
    // True when the lock was free and is now taken; else `waiter` is queued.
    bool tryLockOrQueue(std::shared_ptr<Waiter>& waiter, const std::shared_ptr<detail::Resumer>& resumer);
    void unlock();

    mutable std::mutex mutex_;  // guards locked_, waiters_ and every Waiter::granted
    bool locked_ = false;
    std::deque<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace orv::platform::concurrent
