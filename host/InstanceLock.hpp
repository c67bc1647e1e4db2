#pragma once

#include <filesystem>

namespace orv::host {

// One running program per user's data: an exclusive flock on "<app folder>/orveltide.lock", held while the object
// lives. The kernel drops it when the process ends, however it ends, so a killed program never blocks the next.
// Thread affinity: any thread.
class InstanceLock {
  public:
    static constexpr const char* FILE_NAME = "orveltide.lock";

    // Tries once, without waiting. Throws std::system_error when the file cannot be opened.
    explicit InstanceLock(const std::filesystem::path& appFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Whether this process holds the lock (false: another program runs on the same data).
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace orv::host
