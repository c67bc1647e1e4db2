#pragma once

#include <cstdint>
#include <optional>
#include <queue>
#include <vector>

#include "platform/concurrent/Dispatcher.hpp"

namespace orv::platform::concurrent::detail {

// Tasks waiting for a time, earliest first, FIFO among equal times. Not thread-safe: its owner locks.
class TimerQueue {
  public:
    void add(int64_t atMs, Runnable task);
    std::optional<int64_t> nextAtMs() const;
    // Removes and returns the earliest task if it is due at `nowMs`.
    std::optional<Runnable> popDue(int64_t nowMs);
    bool empty() const { return timers_.empty(); }
    void clear() { timers_ = {}; }

  private:
    struct Timer {
        int64_t atMs;
        uint64_t sequence;
        Runnable task;
    };
    struct Later {
        bool operator()(const Timer& a, const Timer& b) const {
            return a.atMs != b.atMs ? a.atMs > b.atMs : a.sequence > b.sequence;
        }
    };
    std::priority_queue<Timer, std::vector<Timer>, Later> timers_;
    uint64_t nextSequence_ = 0;
};

}  // namespace orv::platform::concurrent::detail
