#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>

#include "platform/files/FileSystem.hpp"

namespace orv::core::database {

// Keeps a complete copy of user.db at "<path>.before-migration" whenever the file on disk has an older schema
// version than the current one, before the user database first opens it, and writes nothing into user.db or its
// log (a damaged file is copied aside by its mend as it was on disk). Holds no state between calls.
// Thread affinity: any thread; keep() blocks (run it on the IO pool), one call per process.
class UserDatabaseSafetyCopy {
  public:
    enum class Outcome {
        NOT_NEEDED,  // no file, a new empty file, or one already at (or above) the current version
        KEPT,        // a fresh copy stands at the copy path
        FAILED,      // a copy was needed and none was made; the failure callback was told
    };

    UserDatabaseSafetyCopy(std::shared_ptr<platform::files::FileSystem> files, std::filesystem::path databasePath,
                           int currentVersion, std::function<void(std::exception_ptr)> onFailure);

    // A stop requested before the copy begins ends it as NOT_NEEDED without touching anything.
    Outcome keep(std::stop_token stop = {}) const;

    const std::filesystem::path& copyPath() const { return copyPath_; }

  private:
    void deleteFile(const std::filesystem::path& path) const;
    // VACUUM INTO `temporary` on a read-only connection of its own; the shared memory (and the empty log) it made
    // beside the database go with it.
    void vacuumInto(const std::filesystem::path& temporary) const;
    bool moveFile(const std::filesystem::path& from, const std::filesystem::path& to) const;

    std::shared_ptr<platform::files::FileSystem> files_;
    std::filesystem::path databasePath_;
    int currentVersion_;
    std::function<void(std::exception_ptr)> onFailure_;
    std::filesystem::path copyPath_;
};

}  // namespace orv::core::database
