#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <filesystem>

#include "testing/WaitUntil.hpp"

namespace orv::testing {

// A test's own read-only connection to a database the program keeps open. The program's connections may hold
// the file's lock for a moment (a write, or the checkpoint as its last connection closes), so the read waits for
// it as any second reader of the file would, for at most HANG_GUARD.
inline SQLite::Database openForReading(const std::filesystem::path& file) {
    return SQLite::Database(file.string(), SQLite::OPEN_READONLY,
                            static_cast<int>(std::chrono::milliseconds(HANG_GUARD).count()));
}

}  // namespace orv::testing
