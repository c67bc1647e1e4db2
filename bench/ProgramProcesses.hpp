#pragma once

// What the kernel says of a program the benchmarks started and of its helper processes (host::childProcessesOf finds
// them): the processor time of a process, of its threads and of the children it has reaped, and the peak of its
// resident memory.

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ChildProcesses.hpp"
#include "testing/KernelState.hpp"

namespace orv::bench {

namespace processes_detail {

// The fields of /proc/<pid>/stat after the command's closing parenthesis, or none for a process that is gone.
inline std::optional<std::string> statAfterName(pid_t pid) {
    const std::string stat = orv::testing::kernelStatLine(pid).value_or("");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    return stat.substr(close + 1);
}

}  // namespace processes_detail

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

// Nanoseconds on the processor of every thread of `pid` but those in `except`.
inline std::int64_t threadsCpuNs(pid_t pid, const std::vector<pid_t>& except = {}) {
    std::int64_t total = 0;
    for (const auto& task : tasksOf(pid)) {
        if (std::find(except.begin(), except.end(), static_cast<pid_t>(std::stoi(task.filename()))) == except.end())
            total += taskCpuNs(task);
    }
    return total;
}

// Nanoseconds on the processor of `pid` (but its threads in `except`) and of its children.
inline std::int64_t withChildrenCpuNs(pid_t pid, const std::vector<pid_t>& except = {}) {
    std::int64_t ns = threadsCpuNs(pid, except);
    for (pid_t child : host::childProcessesOf(pid))
        ns += threadsCpuNs(child);
    return ns;
}

// Seconds on the processor of `pid` (user and system), with its reaped children's when `withReaped`; 0 when gone.
inline double processorSeconds(pid_t pid, bool withReaped) {
    const auto fields = processes_detail::statAfterName(pid);
    if (!fields)
        return 0;
    // After the name: state (3), then fields 4 to 13, utime (14), stime (15), cutime (16), cstime (17).
    char state = 0;
    long long skip = 0, utime = 0, stime = 0, cutime = 0, cstime = 0;
    if (std::sscanf(fields->c_str(), " %c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld",
                    &state, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &utime, &stime,
                    &cutime, &cstime) != 15)
        return 0;
    const long long ticks = utime + stime + (withReaped ? cutime + cstime : 0);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A program's processor seconds so far: its own, its reaped children's and its living children's.
inline double programProcessorSeconds(pid_t pid) {
    double seconds = processorSeconds(pid, true);
    for (const pid_t child : host::childProcessesOf(pid))
        seconds += processorSeconds(child, false);
    return seconds;
}

// A field of /proc/<pid>/status given in kB ("VmHWM", "RssAnon", "RssFile"), in MiB; 0 when the process is gone.
inline double statusMiB(pid_t pid, std::string_view field) {
    std::ifstream in(std::filesystem::path("/proc") / std::to_string(pid) / "status");
    for (std::string line; std::getline(in, line);) {
        long long kib = 0;
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':' &&
            std::sscanf(line.c_str() + field.size() + 1, " %lld kB", &kib) == 1)
            return static_cast<double>(kib) / 1024.0;
    }
    return 0;
}

// The peak resident memory of `pid` in MiB (VmHWM), 0 when it is gone.
inline double peakResidentMiB(pid_t pid) {
    return statusMiB(pid, "VmHWM");
}

}  // namespace orv::bench
