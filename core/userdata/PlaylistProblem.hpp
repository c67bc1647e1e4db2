#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>

#include "core/userdata/BackupProblem.hpp"

namespace orv::core::userdata {

// Why a playlist export, import or share failed, for the screen to word.
enum class PlaylistProblem {
    NOT_A_PLAYLIST,      // too large, not UTF-8, too many entries, or no track link of this app
    NOTHING_IN_LIBRARY,  // the file names tracks, none of them in the catalog
    NO_PERMISSION,       // the file side was not allowed to read or write
    NO_APP,              // nothing is there to handle the file
    NO_SPACE,            // no room to store the file
    OTHER,               // anything else
    NOT_READABLE,        // the picked file could not be read
};

inline constexpr std::array<std::string_view, 7> PLAYLIST_PROBLEM_NAMES{
    "NOT_A_PLAYLIST", "NOTHING_IN_LIBRARY", "NO_PERMISSION", "NO_APP", "NO_SPACE", "OTHER", "NOT_READABLE",
};

constexpr std::string_view nameOf(PlaylistProblem problem) {
    return PLAYLIST_PROBLEM_NAMES[static_cast<std::size_t>(problem)];
}

inline std::ostream& operator<<(std::ostream& out, PlaylistProblem problem) {
    return out << nameOf(problem);
}

// The playlist problem for one that the file side raised in the words of a backup.
constexpr PlaylistProblem toPlaylistProblem(BackupProblem problem) {
    switch (problem) {
        case BackupProblem::NOT_A_BACKUP:
        case BackupProblem::NEWER_VERSION:
            return PlaylistProblem::NOT_A_PLAYLIST;
        case BackupProblem::NO_PERMISSION:
            return PlaylistProblem::NO_PERMISSION;
        case BackupProblem::NO_FILE_MANAGER:
            return PlaylistProblem::NO_APP;
        case BackupProblem::NO_SPACE:
            return PlaylistProblem::NO_SPACE;
        case BackupProblem::OTHER:
            break;
    }
    return PlaylistProblem::OTHER;
}

}  // namespace orv::core::userdata
