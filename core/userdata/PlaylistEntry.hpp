#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>

#include "core/model/TextForm.hpp"

namespace orv::core::userdata {

// One place in the playlist. `entryId` is unique among the entries and never reused while the repository lives;
// callers use it only to address remove and move.
struct PlaylistEntry {
    std::int64_t entryId = 0;
    std::string trackId;
    bool operator==(const PlaylistEntry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlaylistEntry& e) {
    core::model::RecordText(out, "PlaylistEntry").field("entryId", e.entryId).field("trackId", e.trackId);
    return out;
}

namespace playlist_change {

// An add finished: `count` entries were appended (0 when every given track was in the playlist already).
struct Added {
    std::int32_t count = 0;
    bool operator==(const Added&) const = default;
};

// A removeTracks finished: `count` entries (at least 1) were taken out.
struct Removed {
    std::int32_t count = 0;
    bool operator==(const Removed&) const = default;
};

}  // namespace playlist_change

using PlaylistChange = std::variant<playlist_change::Added, playlist_change::Removed>;

namespace playlist_change {
// "Added(count=<n>)", "Removed(count=<n>)". Declared here, beside the cases, so argument lookup finds it.
inline std::ostream& operator<<(std::ostream& out, const PlaylistChange& change) {
    if (auto* added = std::get_if<Added>(&change))
        core::model::RecordText(out, "Added").field("count", added->count);
    else
        core::model::RecordText(out, "Removed").field("count", std::get<Removed>(change).count);
    return out;
}
}  // namespace playlist_change

using playlist_change::operator<<;

}  // namespace orv::core::userdata
