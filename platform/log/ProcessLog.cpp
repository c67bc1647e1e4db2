#include "platform/log/ProcessLog.hpp"

#include <atomic>

#include "platform/log/StreamLog.hpp"

namespace orv::platform::log {

namespace {

std::atomic<Log*>& current() {
    // Never destroyed, so code that logs while the process ends still has a log.
    static StreamLog* const standardOutput = new StreamLog();
    static std::atomic<Log*> log{standardOutput};
    return log;
}

}  // namespace

Log& processLog() {
    return *current().load(std::memory_order_acquire);
}

ScopedProcessLog::ScopedProcessLog(Log& log) : previous_(current().exchange(&log, std::memory_order_acq_rel)) {}

ScopedProcessLog::~ScopedProcessLog() {
    current().store(previous_, std::memory_order_release);
}

}  // namespace orv::platform::log
