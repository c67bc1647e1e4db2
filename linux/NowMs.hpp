#pragma once

#include <cstdint>

namespace orv::linux {

// The wall clock: milliseconds since 1970-01-01 00:00 UTC, the fraction dropped. Not monotonic: it jumps when
// the system time is set. Any thread.
std::int64_t nowMs();

}  // namespace orv::linux
