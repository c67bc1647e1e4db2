#pragma once

// CPU time of processes and threads read from /proc, for benchmarks that measure a program from outside.

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orv::bench {

// Nanoseconds on the processor of thread `tid` of `pid`.
inline std::int64_t threadCpuNs(pid_t pid, const std::string& tid) {
    std::ifstream in(std::filesystem::path("/proc") / std::to_string(pid) / "task" / tid / "schedstat");
    std::int64_t ns = 0;
    return in >> ns ? ns : 0;
}

// Nanoseconds on the processor of every thread of `pid` but those in `except`.
inline std::int64_t threadsCpuNs(pid_t pid, const std::vector<pid_t>& except = {}) {
    std::int64_t total = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator(std::filesystem::path("/proc") / std::to_string(pid) / "task", error)) {
        const std::string tid = task.path().filename();
        if (std::find(except.begin(), except.end(), static_cast<pid_t>(std::stoi(tid))) == except.end())
            total += threadCpuNs(pid, tid);
    }
    return total;
}

// The processes whose parent is `pid` (a program's decoder helpers).
inline std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
            children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return children;
}

// Nanoseconds on the processor of `pid` (but its threads in `except`) and of its children.
inline std::int64_t withChildrenCpuNs(pid_t pid, const std::vector<pid_t>& except = {}) {
    std::int64_t ns = threadsCpuNs(pid, except);
    for (pid_t child : childrenOf(pid))
        ns += threadsCpuNs(child);
    return ns;
}

}  // namespace orv::bench
