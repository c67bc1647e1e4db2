/*
 * Reads the system clock and cuts its time since the epoch to whole milliseconds.
 */
#include "linux/NowMs.hpp"

#include <chrono>

namespace orv::linux {

std::int64_t nowMs() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

}  // namespace orv::linux
