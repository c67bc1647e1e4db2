#pragma once

#include <cstdint>
#include <functional>

namespace orv::playback::queue {

// Draws an integer uniformly from 0 .. bound - 1 (precondition: bound >= 1).
using RandomSource = std::function<std::int32_t(std::int32_t bound)>;

// The process-wide default pseudo-random generator, seeded once per process. Thread-safe.
RandomSource defaultRandomSource();

}  // namespace orv::playback::queue
