#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/concurrent/Clock.hpp"

namespace orv::playback::linux {

// When the audio device last took a block from the ring, on the decoder thread's clock. The heard position moves
// only at a take, and a device takes its blocks at a steady pace, so the decoder thread can sleep until just after
// the take that brings the next position step or frees the room it refills, instead of guessing and looking again.
// Thread affinity: took() on the device's audio thread, lastMs() on any thread.
class DeviceTakes {
  public:
    // `clock` must outlive this.
    explicit DeviceTakes(const platform::concurrent::Clock& clock) : clock_(clock) {}

    void took() { lastMs_.store(clock_.nowMs(), std::memory_order_relaxed); }
    // None before the device's first take.
    std::optional<std::int64_t> lastMs() const {
        const std::int64_t ms = lastMs_.load(std::memory_order_relaxed);
        return ms == NONE ? std::nullopt : std::optional(ms);
    }

  private:
    static constexpr std::int64_t NONE = INT64_MIN;
    const platform::concurrent::Clock& clock_;
    std::atomic<std::int64_t> lastMs_{NONE};
};

}  // namespace orv::playback::linux
