#pragma once

#include <condition_variable>
#include <mutex>

namespace orv::testing::http::detail {

// Where a stalled answer waits until the test releases it or the server ends. Once released (or stopped) it stays
// open. Thread affinity: any thread.
class StallGate {
  public:
    void release() { open(released_); }
    // The server ends: every answer waiting here goes on, to give up.
    void stop() { open(stopped_); }
    bool stopped() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

    // Waits until release() or stop().
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return released_ || stopped_; });
    }

  private:
    void open(bool& flag) {
        {
            std::lock_guard lock(mutex_);
            flag = true;
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;  // guards released_, stopped_
    std::condition_variable changed_;
    bool released_ = false;
    bool stopped_ = false;
};

}  // namespace orv::testing::http::detail
