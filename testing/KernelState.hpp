#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace orv::testing {

// The kernel's line on process or thread `id` (/proc/<id>/stat), or nothing when it is gone, also while it is read:
// a read of a process that ends meanwhile fails (with ESRCH), which a file stream would throw as an exception.
inline std::optional<std::string> kernelStatLine(pid_t id) {
    const int fd = ::open(("/proc/" + std::to_string(id) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    return text;
}

// The state letter the kernel shows for process or thread `id` (R running or runnable, S asleep on a lock, a
// condition or a read, D asleep on a disk, Z zombie, ...), or nothing when it is gone.
inline std::optional<char> kernelState(pid_t id) {
    const std::optional<std::string> line = kernelStatLine(id);
    if (!line)
        return std::nullopt;
    const std::string& text = *line;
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
