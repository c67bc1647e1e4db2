#pragma once

#include <sys/types.h>

#include <vector>

namespace orv::host {

// The processes whose parent is `parent`, as /proc lists them now (none when it cannot be read).
std::vector<pid_t> childProcessesOf(pid_t parent);

}  // namespace orv::host
