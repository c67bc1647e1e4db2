// Design note. keep() runs one pass: check the file (missing, a folder, version 0 or current: NOT_NEEDED), then
// VACUUM INTO "<copy>.tmp" on a connection of its own, then move the temporary file over the copy (once more after
// deleting the old copy when the first move fails). Any failure after the check is reported to the callback and
// gives FAILED. A temporary file left by a failed pass is deleted by the next.
//
// The database file is only read, never written: the version is read from the bytes of the file and its log (as
// SQLite would read it, without SQLite, which could write the log into a damaged file as it closes), and the
// connection that vacuums is read-only; the shared memory it makes beside the file (and an empty log) goes with it.
// A file whose header does not read needs no copy: no migration can read it either (its open mends it).
#include "core/database/UserDatabaseSafetyCopy.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <stdexcept>

#include "core/database/FilePages.hpp"
#include "platform/files/IoError.hpp"

namespace orv::core::database {

namespace {

constexpr std::uint64_t MAX_READ_BYTES = std::uint64_t{1} << 34;

}  // namespace

UserDatabaseSafetyCopy::UserDatabaseSafetyCopy(std::shared_ptr<platform::files::FileSystem> files,
                                               std::filesystem::path databasePath, int currentVersion,
                                               std::function<void(std::exception_ptr)> onFailure)
    : files_(std::move(files)),
      databasePath_(std::move(databasePath)),
      currentVersion_(currentVersion),
      onFailure_(std::move(onFailure)),
      copyPath_(databasePath_.string() + ".before-migration") {
    if (!files_)
        throw std::invalid_argument("The safety copy needs a file system");
}

void UserDatabaseSafetyCopy::deleteFile(const std::filesystem::path& path) const {
    try {
        files_->remove(path);
    } catch (const platform::files::IoError&) {
        // Nothing to delete, or it cannot go: the next step tells whether that matters.
    }
}

bool UserDatabaseSafetyCopy::moveFile(const std::filesystem::path& from, const std::filesystem::path& to) const {
    try {
        files_->atomicMove(from, to);
        return true;
    } catch (const platform::files::IoError&) {
        return false;
    }
}

void UserDatabaseSafetyCopy::vacuumInto(const std::filesystem::path& temporary) const {
    const std::filesystem::path log = databasePath_.string() + "-wal";
    const std::filesystem::path shared = databasePath_.string() + "-shm";
    const bool hadLog = files_->metadata(log).has_value();
    const bool hadShared = files_->metadata(shared).has_value();
    std::exception_ptr failure;
    try {
        SQLite::Database connection(databasePath_.string(), SQLite::OPEN_READONLY);
        // The path is bound, never spliced into the statement's text.
        SQLite::Statement vacuum(connection, "VACUUM INTO ?");
        vacuum.bind(1, temporary.string());
        vacuum.exec();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!hadShared)
        deleteFile(shared);
    const auto made = files_->metadata(log);
    if (!hadLog && made && made->size == 0)
        deleteFile(log);
    if (failure)
        std::rethrow_exception(failure);
}

UserDatabaseSafetyCopy::Outcome UserDatabaseSafetyCopy::keep(std::stop_token stop) const {
    auto metadata = files_->metadata(databasePath_);
    if (!metadata || !metadata->isRegularFile || stop.stop_requested())
        return Outcome::NOT_NEEDED;
    try {
        const std::filesystem::path log = databasePath_.string() + "-wal";
        std::vector<std::uint8_t> logBytes;
        if (files_->metadata(log))
            logBytes = files_->read(log, MAX_READ_BYTES);
        const std::optional<std::int32_t> version =
            FilePages(files_->read(databasePath_, MAX_READ_BYTES), logBytes).userVersion();
        if (!version || *version < 1 || *version >= currentVersion_)
            return Outcome::NOT_NEEDED;
        std::filesystem::path temporary = copyPath_.string() + ".tmp";
        deleteFile(temporary);
        vacuumInto(temporary);
        if (!moveFile(temporary, copyPath_)) {
            deleteFile(copyPath_);
            if (!moveFile(temporary, copyPath_)) {
                throw platform::files::IoError("The copy could not be put in its place at " + copyPath_.string());
            }
        }
        return Outcome::KEPT;
    } catch (const std::exception&) {
        if (onFailure_)
            onFailure_(std::current_exception());
        return Outcome::FAILED;
    }
}

}  // namespace orv::core::database
