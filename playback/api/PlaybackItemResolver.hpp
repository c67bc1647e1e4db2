#pragma once

#include <optional>
#include <string>
#include <vector>

#include "playback/api/ResolvedPlaybackItem.hpp"

namespace orv::playback::api {

// Turns catalog track ids into loadable items. Blocking: called on the IO pool; safe to call concurrently.
class PlaybackItemResolver {
  public:
    virtual ~PlaybackItemResolver() = default;

    // None when the catalog has no such track.
    virtual std::optional<ResolvedPlaybackItem> resolve(const std::string& id) = 0;
    // One entry per id, in the order of the ids, none where the catalog has no such track.
    virtual std::vector<std::optional<ResolvedPlaybackItem>> resolveAll(const std::vector<std::string>& ids) = 0;
};

}  // namespace orv::playback::api
