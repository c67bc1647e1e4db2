#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/Region.hpp"
#include "core/model/TextForm.hpp"

namespace orv::core::model {

// One song of a game, with its title in the app language.
struct Track {
    // The source id, ":" and `subsongIndex` in decimal; other subsystems refer to tracks by it.
    std::string id;
    std::string gameId;
    std::string sourceId;
    // The song's number inside its file, from 0 as the file's players count.
    std::int32_t subsongIndex = 0;
    // Place in the game's track list, from 1.
    std::int32_t position = 0;
    std::optional<std::string> title;
    // Milliseconds, positive when present; absent lets playback take the file's own or the default length.
    std::optional<std::int64_t> lengthMs;
    // Milliseconds, zero or more when present; absent means the default fade.
    std::optional<std::int64_t> fadeMs;
    std::vector<std::string> alternateTitles;
    // The region whose release alone has this track.
    std::optional<Region> exclusiveRegion;

    bool operator==(const Track&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Track& t) {
    RecordText(out, "Track")
        .field("id", t.id)
        .field("gameId", t.gameId)
        .field("sourceId", t.sourceId)
        .field("subsongIndex", t.subsongIndex)
        .field("position", t.position)
        .field("title", t.title)
        .field("lengthMs", t.lengthMs)
        .field("fadeMs", t.fadeMs)
        .field("alternateTitles", t.alternateTitles)
        .field("exclusiveRegion", t.exclusiveRegion);
    return out;
}

}  // namespace orv::core::model
