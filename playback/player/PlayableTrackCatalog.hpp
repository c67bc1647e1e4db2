#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/catalog/PlayableTrack.hpp"

namespace orv::playback::player {

// The part of the catalog repository that playback reads: tracks with their game and file, titles in the
// current app language. Blocking: call it on the IO pool; safe to call concurrently.
class PlayableTrackCatalog {
  public:
    virtual ~PlayableTrackCatalog() = default;

    // None when the catalog holds no such track.
    virtual std::optional<core::catalog::PlayableTrack> getPlayableTrack(const std::string& trackId) = 0;
    // One entry per id, in the order of the ids, none where the catalog holds no such track.
    virtual std::vector<std::optional<core::catalog::PlayableTrack>> getPlayableTracks(
        const std::vector<std::string>& trackIds) = 0;
};

}  // namespace orv::playback::player
