#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ui/input/PointerEvent.hpp"

namespace orv::ui::scroll {

// How fast a pointer moved when it was released: a least-squares line through the positions of the last 100 ms,
// in pixels a second. Samples before a rest of more than 40 ms do not count, so a pointer that stopped before
// its release has no velocity.
class VelocityTracker {
  public:
    static constexpr int64_t HORIZON_MS = 100;
    static constexpr int64_t ASSUME_STOPPED_MS = 40;

    void addPosition(int64_t timeMs, input::Offset position);
    input::Offset calculateVelocity() const;

  private:
    struct Sample {
        int64_t timeMs;
        input::Offset position;
    };
    static constexpr size_t CAPACITY = 20;
    std::array<Sample, CAPACITY> samples_{};
    size_t next_ = 0;
    size_t count_ = 0;
};

}  // namespace orv::ui::scroll
