#pragma once

#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace orv::testing {

// The state letter the kernel shows for process or thread `id` (R running or runnable, S asleep on a lock, a
// condition or a read, D asleep on a disk, Z zombie, ...), or nothing when it is gone.
inline std::optional<char> kernelState(pid_t id) {
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    if (!stat)
        return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return std::nullopt;
    return text[close + 2];
}

// Whether thread `id` of this process is blocked (asleep until another thread wakes it) or has ended: for a test
// that lets another thread on only once this one waits where it was sent.
inline bool blockedOrEnded(pid_t id) {
    const std::optional<char> state = kernelState(id);
    return !state || *state == 'S' || *state == 'D' || *state == 'Z';
}

}  // namespace orv::testing
