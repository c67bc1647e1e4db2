#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orv::testing::http::detail {

// Where a stalled answer waits until the test releases it (or the server ends). Once released it stays open.
// Thread affinity: any thread.
class StallGate {
  public:
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

    // Waits until release() or until `stopping` turns true.
    void wait(const std::atomic<bool>& stopping) {
        std::unique_lock lock(mutex_);
        while (!released_ && !stopping.load())
            changed_.wait_for(lock, std::chrono::milliseconds(20));
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

}  // namespace orv::testing::http::detail
