#pragma once

#include <ostream>

#include "core/model/Game.hpp"
#include "core/model/SoundtrackSource.hpp"
#include "core/model/TextForm.hpp"
#include "core/model/Track.hpp"

namespace orv::core::catalog {

// What playback and favorites receive for a track id: the track, its game and the file holding its song.
struct PlayableTrack {
    model::Track track;
    model::Game game;
    model::SoundtrackSource source;

    bool operator==(const PlayableTrack&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlayableTrack& p) {
    model::RecordText(out, "PlayableTrack").field("track", p.track).field("game", p.game).field("source", p.source);
    return out;
}

}  // namespace orv::core::catalog
