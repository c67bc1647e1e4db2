#include "platform/concurrent/CancellableSemaphore.hpp"

#include "platform/concurrent/CancelledError.hpp"

namespace orv::platform::concurrent {

void CancellableSemaphore::acquire(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    const bool got = changed_.wait(lock, stop, [this] { return permits_ > 0; });
    --waiting_;
    if (!got)
        throw CancelledError{};
    --permits_;
}

void CancellableSemaphore::release() {
    {
        std::lock_guard lock(mutex_);
        ++permits_;
    }
    changed_.notify_one();
}

size_t CancellableSemaphore::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

size_t CancellableSemaphore::available() const {
    std::lock_guard lock(mutex_);
    return permits_;
}

}  // namespace orv::platform::concurrent
