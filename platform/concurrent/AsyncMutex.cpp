// States: free (locked_ false, no waiters) or held (locked_ true, waiters in arrival order). unlock() hands the
// lock straight to the first waiter whose resumer it can still fire (granted = true); a waiter that a
// cancellation fired first is skipped. A waiter that was granted the lock but finds itself cancelled on resuming
// passes the lock on before throwing, so a cancellation can never leave the mutex held.
#include "platform/concurrent/AsyncMutex.hpp"

namespace orv::platform::concurrent {

bool AsyncMutex::tryLockOrQueue(std::shared_ptr<Waiter>& waiter, const std::shared_ptr<detail::Resumer>& resumer) {
    std::lock_guard lock(mutex_);
    if (!locked_) {
        locked_ = true;
        return true;
    }
    waiter = std::make_shared<Waiter>(Waiter{resumer});
    waiters_.push_back(waiter);
    return false;
}

void AsyncMutex::unlock() {
    std::lock_guard lock(mutex_);
    while (!waiters_.empty()) {
        std::shared_ptr<Waiter> next = std::move(waiters_.front());
        waiters_.pop_front();
        next->granted = true;
        if (next->resumer->fire())
            return;             // the lock passes to `next` without ever being free
        next->granted = false;  // cancelled while waiting: it will not take the lock
    }
    locked_ = false;
}

std::optional<AsyncMutex::Guard> AsyncMutex::tryLock() {
    std::lock_guard lock(mutex_);
    if (locked_)
        return std::nullopt;
    locked_ = true;
    return std::optional<Guard>(std::in_place, this);
}

bool AsyncMutex::isLocked() const {
    std::lock_guard lock(mutex_);
    return locked_;
}

AsyncMutex::Guard AsyncMutex::LockAwaiter::await_resume() {
    end();
    if (waiter_) {
        std::lock_guard lock(owner_.mutex_);
        holds_ = waiter_->granted;
    }
    if (cancelled()) {
        if (holds_)
            owner_.unlock();
        throw CancelledError{};
    }
    return Guard(&owner_);
}

}  // namespace orv::platform::concurrent
