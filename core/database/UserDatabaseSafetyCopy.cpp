// Design note. keep() runs one pass: check the file (missing, a folder, version 0 or current: NOT_NEEDED), then
// VACUUM INTO "<copy>.tmp" on a connection of its own, then move the temporary file over the copy (once more after
// deleting the old copy when the first move fails). Any failure after the check is reported to the callback and
// gives FAILED; the database file itself is only read. A temporary file left by a failed pass is deleted by the next.
#include "core/database/UserDatabaseSafetyCopy.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <stdexcept>

#include "platform/files/IoError.hpp"

namespace orv::core::database {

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

UserDatabaseSafetyCopy::Outcome UserDatabaseSafetyCopy::keep(std::stop_token stop) const {
    auto metadata = files_->metadata(databasePath_);
    if (!metadata || !metadata->isRegularFile || stop.stop_requested())
        return Outcome::NOT_NEEDED;
    try {
        SQLite::Database connection(databasePath_.string(), SQLite::OPEN_READWRITE);
        int version = 0;
        {
            SQLite::Statement statement(connection, "PRAGMA user_version");
            if (statement.executeStep())
                version = statement.getColumn(0).getInt();
        }
        if (version < 1 || version >= currentVersion_)
            return Outcome::NOT_NEEDED;
        std::filesystem::path temporary = copyPath_.string() + ".tmp";
        deleteFile(temporary);
        {
            // The path is bound, never spliced into the statement's text.
            SQLite::Statement vacuum(connection, "VACUUM INTO ?");
            vacuum.bind(1, temporary.string());
            vacuum.exec();
        }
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
