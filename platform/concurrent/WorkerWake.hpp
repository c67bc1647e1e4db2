#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace orv::platform::concurrent {

// Wakes worker threads that wait holding a std::mutex, as a condition variable does, for one system call less a
// wake-up: glibc's condition variable takes the mutex back after a wait as if others wanted it, so the next unlock
// makes a futex call even when nobody waits. Here a waiter notes the wake count while it holds the mutex and sleeps
// on it (a futex) once it let go, so a notify that comes in between ends the sleep at once. Waits may end with no
// notify; callers look at their state again, as with a condition variable.
// Thread affinity: any thread.
class WorkerWake {
  public:
    // `lock` is held on entry and on return, and let go while the thread sleeps.
    void wait(std::unique_lock<std::mutex>& lock) { sleep(lock, nullptr); }
    void waitFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout) { sleep(lock, &timeout); }
    void notifyOne() { notify(1); }
    void notifyAll() { notify(INT32_MAX); }

  private:
    void sleep(std::unique_lock<std::mutex>& lock, const std::chrono::milliseconds* timeout);
    void notify(std::int32_t count);

    std::atomic<std::uint32_t> wakes_{0};
};

}  // namespace orv::platform::concurrent
