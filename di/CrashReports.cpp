/*
 * Keeps one recorder for the whole process behind a mutex and passes failure texts to it.
 */
#include "di/CrashReports.hpp"

#include <mutex>

namespace orv::di {

namespace {

struct Recorder {
    std::mutex mutex;
    std::function<void(const std::string&)> record;
};

Recorder& recorder() {
    static Recorder instance;
    return instance;
}

}  // namespace

void CrashReports::setRecorder(std::function<void(const std::string&)> record) {
    std::lock_guard lock(recorder().mutex);
    recorder().record = std::move(record);
}

void CrashReports::record(std::string_view text) {
    // Copied under the lock but called after its release, so a recorder may itself call record or
    // setRecorder without a deadlock.
    std::function<void(const std::string&)> record;
    {
        std::lock_guard lock(recorder().mutex);
        record = recorder().record;
    }
    if (record)
        record(std::string(text));
}

}  // namespace orv::di
