#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/database/Database.hpp"
#include "platform/files/FileSystem.hpp"

namespace orv::core::database {

// The tables of user.db, as the user knows what they hold.
enum class UserTable { FAVORITE_GAMES, FAVORITE_TRACKS, PLAY_HISTORY, PLAYLIST };

// What one mend of a damaged user.db carried into the new file.
struct UserDatabaseMend {
    // The damaged file as it was: "<path>.damaged", or "<path>.damaged-2", "-3" ... when earlier mends left copies
    // (with its "-wal" beside it)
    std::filesystem::path damagedCopy{};
    std::int64_t rowsKept = 0;
    // The tables some of whose rows could not be read, or could only be rebuilt from an index with a value standing
    // in for one not read, in the order of UserTable; a table the damaged file did not have is not among them, one
    // it could not read at all is.
    std::vector<UserTable> notAllKept{};
    bool operator==(const UserDatabaseMend&) const = default;
};

// The one line a mend writes to the log: how many rows were kept, which kinds could not all be, and where the
// damaged file's copy is.
std::string describeMend(const UserDatabaseMend& mend);

// The mends of this run: none (count 0) until user.db is found damaged.
struct UserDatabaseMends {
    int count = 0;
    UserDatabaseMend last{};
    bool operator==(const UserDatabaseMends&) const = default;
};

// Mends the damaged user.db at `path` (SQLITE_CORRUPT, SQLITE_NOTADB, or a failed quick check): copies it and its
// "-wal" aside, byte for byte, under a name of their own before anything else is written, reads every row that still
// reads from the copy (through SQLite, row by row, skipping what fails; then, for a table that did not read whole,
// from its pages, the trees no root reaches that can only be its own, and its indexes), into "<path>.new" made by
// `createSchema` (the schema, its identity and version, in one transaction), and renames that over the damaged file
// (its "-wal" and "-shm" deleted first). Throws when the copy or the new file cannot be made; the damaged file then
// stays as it was. Connections still open on the damaged file may stay open: they keep the old file, never the new one.
// Thread affinity: any thread; blocking.
UserDatabaseMend mendUserDatabase(platform::files::FileSystem& files, const std::filesystem::path& path,
                                  const std::function<void(Connection&)>& createSchema);

}  // namespace orv::core::database
