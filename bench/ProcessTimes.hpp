#pragma once

// What the kernel counts for the threads of a process, read from /proc: their time on the processor and how
// often they went to sleep (each such sleep ends in a wake-up), and the processes a process started.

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

// Nanoseconds on the processor of the thread whose /proc folder is `task`.
inline std::int64_t taskCpuNs(const std::filesystem::path& task) {
    std::ifstream in(task / "schedstat");
    std::int64_t ns = 0;
    return in >> ns ? ns : 0;
}

// How often the thread whose /proc folder is `task` gave the processor up to wait (voluntary switches).
inline std::int64_t taskSleeps(const std::filesystem::path& task) {
    std::ifstream in(task / "status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stoll(line.substr(line.find(':') + 1));
    }
    return 0;
}

// The /proc folders of the threads of `pid`.
inline std::vector<std::filesystem::path> tasksOf(pid_t pid) {
    std::vector<std::filesystem::path> tasks;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator(std::filesystem::path("/proc") / std::to_string(pid) / "task", error))
        tasks.push_back(task.path());
    return tasks;
}

// Nanoseconds on the processor of every thread of `pid`.
inline std::int64_t threadsCpuNs(pid_t pid) {
    std::int64_t total = 0;
    for (const auto& task : tasksOf(pid))
        total += taskCpuNs(task);
    return total;
}

// The processes whose parent is `pid` (a decoder helper).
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

}  // namespace orv::bench
