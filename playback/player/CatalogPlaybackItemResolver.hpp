#pragma once

#include <functional>
#include <memory>
#include <string>

#include "playback/api/PlaybackItemResolver.hpp"
#include "playback/player/PlayableTrackCatalog.hpp"

namespace orv::playback::player {

// Turns catalog track ids into loadable items: display metadata in the current language, the file, the song
// number in it, and the catalog's length and fade. Keeps no state. Blocking; any thread. Failures of the catalog
// and of the title function pass to the caller.
class CatalogPlaybackItemResolver final : public api::PlaybackItemResolver {
  public:
    // `untitledTitle` gives the title shown for a track without one, from its position in the game (from 1).
    CatalogPlaybackItemResolver(std::shared_ptr<PlayableTrackCatalog> catalog,
                                std::function<std::string(std::int32_t position)> untitledTitle);

    std::optional<api::ResolvedPlaybackItem> resolve(const std::string& id) override;
    std::vector<std::optional<api::ResolvedPlaybackItem>> resolveAll(const std::vector<std::string>& ids) override;

  private:
    api::ResolvedPlaybackItem resolved(const core::catalog::PlayableTrack& playable) const;

    std::shared_ptr<PlayableTrackCatalog> catalog_;
    std::function<std::string(std::int32_t)> untitledTitle_;
};

}  // namespace orv::playback::player
