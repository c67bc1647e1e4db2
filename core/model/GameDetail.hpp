#pragma once

#include <ostream>
#include <vector>

#include "core/model/Game.hpp"
#include "core/model/SoundtrackSource.hpp"
#include "core/model/TextForm.hpp"
#include "core/model/Track.hpp"

namespace orv::core::model {

// One game with everything the game screen shows.
struct GameDetail {
    Game game;
    std::vector<Track> tracks;
    std::vector<SoundtrackSource> sources;

    bool operator==(const GameDetail&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GameDetail& d) {
    RecordText(out, "GameDetail").field("game", d.game).field("tracks", d.tracks).field("sources", d.sources);
    return out;
}

}  // namespace orv::core::model
