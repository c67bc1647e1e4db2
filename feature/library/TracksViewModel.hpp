#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/catalogdata/CatalogRepository.hpp"
#include "core/userdata/FavoritesRepository.hpp"
#include "core/userdata/PlaylistRepository.hpp"
#include "feature/library/TracksModel.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "playback/api/PlaybackController.hpp"
#include "ui/lifecycle/ViewModel.hpp"

namespace orv::feature::library {

// Every track of the catalog under the user's three choices (arrangement, console, query), marked with the
// player's current track, the favourites and the playlist, built on the list workers into one TracksState.
// The screen has no effects. Thread affinity: the main thread; the states are built on `listWorkers`.
class TracksViewModel final : public ui::lifecycle::ViewModel {
  public:
    // Until the whole index is built, a state holds the first rows alone (for a query without letters or
    // digits): more than a tall window shows, and a whole queue from any row of them.
    static constexpr std::size_t EARLY_ROWS = 64 + MAX_QUEUE_FROM_ROW;

    TracksViewModel(const std::shared_ptr<core::catalogdata::CatalogRepository>& catalog,
                    std::shared_ptr<playback::api::PlaybackController> playback,
                    std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                    std::shared_ptr<core::userdata::PlaylistRepository> playlist,
                    const platform::concurrent::DispatcherPtr& listWorkers,
                    platform::concurrent::DispatcherPtr io = nullptr);

    // Shared in the model's scope while collected and 5,000 ms after; the first call needs the model in its store.
    const platform::concurrent::StateFlow<TracksState>& state();
    // Returns at once; PlayTrack hands the queue to the player from the last published state, the toggles run
    // as jobs of the model's scope.
    void onIntent(const TracksIntent& intent);

  private:
    std::shared_ptr<playback::api::PlaybackController> playback_;
    std::shared_ptr<core::userdata::FavoritesRepository> favorites_;
    std::shared_ptr<core::userdata::PlaylistRepository> playlist_;
    platform::concurrent::DispatcherPtr io_;
    platform::concurrent::MutableStateFlow<TrackArrangement> arrangement_{TrackArrangement::TITLE};
    platform::concurrent::MutableStateFlow<std::optional<core::model::Console>> console_{std::nullopt};
    platform::concurrent::MutableStateFlow<std::string> query_{std::string()};
    platform::concurrent::Flow<TracksState> states_;
    std::optional<platform::concurrent::StateFlow<TracksState>> state_;
};

}  // namespace orv::feature::library
