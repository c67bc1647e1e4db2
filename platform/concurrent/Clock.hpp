#pragma once

#include <atomic>
#include <cstdint>

namespace orv::platform::concurrent {

// A monotonic clock in milliseconds: what delays, timeouts and timers count on. Not wall time.
// Thread affinity: any thread.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t nowMs() const = 0;
};

// The machine's steady clock.
class SystemClock final : public Clock {
  public:
    int64_t nowMs() const override;
};

// A clock that moves only when told: tests drive time through MainDispatcher::advanceTimeBy.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(int64_t startMs = 0) : nowMs_(startMs) {}
    int64_t nowMs() const override { return nowMs_.load(std::memory_order_acquire); }
    void setNowMs(int64_t ms) { nowMs_.store(ms, std::memory_order_release); }

  private:
    std::atomic<int64_t> nowMs_;
};

}  // namespace orv::platform::concurrent
