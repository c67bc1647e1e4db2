#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>

namespace orv::core::userdata {

// Why a favorites backup or restore failed, for the screen to word. The file format raises only NOT_A_BACKUP and
// NEWER_VERSION; NO_PERMISSION, NO_FILE_MANAGER and NO_SPACE are for the file side to raise.
enum class BackupProblem {
    NOT_A_BACKUP,     // not a favorites backup the reader accepts
    NEWER_VERSION,    // a backup of a later format version
    NO_PERMISSION,    // the file side was refused access
    NO_FILE_MANAGER,  // nothing to pick or save a file with
    NO_SPACE,         // no room to save the file
    OTHER,            // any other failure
};

inline constexpr std::array<std::string_view, 6> BACKUP_PROBLEM_NAMES{
    "NOT_A_BACKUP", "NEWER_VERSION", "NO_PERMISSION", "NO_FILE_MANAGER", "NO_SPACE", "OTHER",
};

constexpr std::string_view nameOf(BackupProblem problem) {
    return BACKUP_PROBLEM_NAMES[static_cast<std::size_t>(problem)];
}

inline std::ostream& operator<<(std::ostream& out, BackupProblem problem) {
    return out << nameOf(problem);
}

}  // namespace orv::core::userdata
