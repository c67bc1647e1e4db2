#include "platform/concurrent/WorkerWake.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace orv::platform::concurrent {

void WorkerWake::sleep(std::unique_lock<std::mutex>& lock, const std::chrono::milliseconds* timeout) {
    const std::uint32_t seen = wakes_.load(std::memory_order_acquire);
    timespec relative{};
    if (timeout != nullptr) {
        const auto ms = std::max<std::int64_t>(timeout->count(), 0);
        relative.tv_sec = static_cast<time_t>(ms / 1000);
        relative.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
    }
    lock.unlock();
    // Returns at once when a notify came since `seen` was read; a timeout, a signal or a notify end the sleep alike.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakes_), FUTEX_WAIT_PRIVATE, seen,
            timeout != nullptr ? &relative : nullptr, nullptr, 0);
    lock.lock();
}

void WorkerWake::notify(std::int32_t count) {
    wakes_.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakes_), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

}  // namespace orv::platform::concurrent
