#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "core/model/GameSystem.hpp"
#include "core/model/TextForm.hpp"
#include "core/model/Track.hpp"

namespace orv::core::model {

// One row of a track list, with the face of its game in the app language.
struct TrackListing {
    Track track;
    std::string gameTitle;
    std::optional<std::string> gameArtwork;
    GameSystem gameSystem = GameSystem::NES;

    bool operator==(const TrackListing&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TrackListing& l) {
    RecordText(out, "TrackListing")
        .field("track", l.track)
        .field("gameTitle", l.gameTitle)
        .field("gameArtwork", l.gameArtwork)
        .field("gameSystem", l.gameSystem);
    return out;
}

}  // namespace orv::core::model
