#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "core/model/TextForm.hpp"
#include "core/userdata/PlaylistProblem.hpp"

namespace orv::core::userdata {

// The playlist-file job that runs.
enum class PlaylistWork {
    EXPORTING,  // writing the playlist to a file the user chose
    IMPORTING,  // replacing the playlist from a file the user picked
    SHARING,    // making the playlist text for sharing
};

inline constexpr std::array<std::string_view, 3> PLAYLIST_WORK_NAMES{"EXPORTING", "IMPORTING", "SHARING"};

constexpr std::string_view nameOf(PlaylistWork work) {
    return PLAYLIST_WORK_NAMES[static_cast<std::size_t>(work)];
}

inline std::ostream& operator<<(std::ostream& out, PlaylistWork work) {
    return out << nameOf(work);
}

namespace playlist_outcome {

// `count` playlist entries were written.
struct Exported {
    std::int32_t count = 0;
    bool operator==(const Exported&) const = default;
};

// The playlist now holds `count` tracks; `missing` distinct links of the file are not in the catalog.
struct Imported {
    std::int32_t count = 0;
    std::int32_t missing = 0;
    bool operator==(const Imported&) const = default;
};

struct Failed {
    PlaylistProblem problem = PlaylistProblem::OTHER;
    bool operator==(const Failed&) const = default;
};

// The shared playlist was written to `path`, but nothing on this desktop could show it: the user opens it by hand.
struct SharedAt {
    std::string path;
    bool operator==(const SharedAt&) const = default;
};

}  // namespace playlist_outcome

// How a finished playlist-file job ended.
using PlaylistOutcome = std::variant<playlist_outcome::Exported, playlist_outcome::Imported, playlist_outcome::Failed,
                                     playlist_outcome::SharedAt>;

namespace playlist_outcome {
// "Exported(count=<n>)", "Imported(count=<n>, missing=<m>)", "Failed(problem=<PROBLEM>)", "SharedAt(path=<p>)".
inline std::ostream& operator<<(std::ostream& out, const PlaylistOutcome& outcome) {
    if (auto* exported = std::get_if<Exported>(&outcome)) {
        core::model::RecordText(out, "Exported").field("count", exported->count);
    } else if (auto* imported = std::get_if<Imported>(&outcome)) {
        core::model::RecordText(out, "Imported").field("count", imported->count).field("missing", imported->missing);
    } else if (auto* shared = std::get_if<SharedAt>(&outcome)) {
        core::model::RecordText(out, "SharedAt").field("path", shared->path);
    } else {
        core::model::RecordText(out, "Failed").field("problem", std::get<Failed>(outcome).problem);
    }
    return out;
}
}  // namespace playlist_outcome

using playlist_outcome::operator<<;

// The outcome of a finished job until the screen acknowledges it, with the job it ended (a failure is told by
// what failed). `number` counts the notices of a run from 1, so two equal outcomes in a row are still two notices.
struct PlaylistNotice {
    std::int32_t number = 0;
    PlaylistOutcome outcome;
    PlaylistWork work = PlaylistWork::EXPORTING;
    bool operator==(const PlaylistNotice&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlaylistNotice& notice) {
    core::model::RecordText(out, "PlaylistNotice")
        .field("number", notice.number)
        .field("outcome", notice.outcome)
        .field("work", notice.work);
    return out;
}

}  // namespace orv::core::userdata
