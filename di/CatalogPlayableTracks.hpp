#pragma once

#include <memory>

#include "core/catalogdata/CatalogRepository.hpp"
#include "playback/player/PlayableTrackCatalog.hpp"

namespace orv::di {

// The catalog repository as the playback side's view of the catalog: the playable tracks by id.
// Thread affinity: as the repository's (blocking; the IO pool).
class CatalogPlayableTracks final : public playback::player::PlayableTrackCatalog {
  public:
    explicit CatalogPlayableTracks(std::shared_ptr<core::catalogdata::CatalogRepository> catalog)
        : catalog_(std::move(catalog)) {}

    std::optional<core::catalog::PlayableTrack> getPlayableTrack(const std::string& trackId) override {
        return catalog_->getPlayableTrack(trackId);
    }
    std::vector<std::optional<core::catalog::PlayableTrack>> getPlayableTracks(
        const std::vector<std::string>& trackIds) override {
        return catalog_->getPlayableTracks(trackIds);
    }

  private:
    std::shared_ptr<core::catalogdata::CatalogRepository> catalog_;
};

}  // namespace orv::di
