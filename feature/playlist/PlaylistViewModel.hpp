#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/catalogdata/CatalogRepository.hpp"
#include "core/userdata/FavoritesRepository.hpp"
#include "core/userdata/PlaylistRepository.hpp"
#include "feature/playlist/PlaylistContract.hpp"
#include "platform/concurrent/AsyncMutex.hpp"
#include "platform/concurrent/Channel.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "playback/api/PlaybackController.hpp"
#include "services/playlistfiles/PlaylistTransfer.hpp"
#include "ui/lifecycle/ViewModel.hpp"

namespace orv::feature::playlist {

// The playlist tab's view model: the stored playlist joined with the catalog, the favourite tracks, the player and
// the running file job into one PlaylistState, and each PlaylistIntent turned into a store, player or effect call.
// It touches no file and no database itself. Thread affinity: the main thread; the rows are built on
// "list-workers".
class PlaylistViewModel final : public ui::lifecycle::ViewModel {
  public:
    // `io` runs the blocking store calls (the IO pool unless a test says otherwise).
    PlaylistViewModel(std::shared_ptr<core::userdata::PlaylistRepository> playlists,
                      std::shared_ptr<core::catalogdata::CatalogRepository> catalog,
                      std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                      std::shared_ptr<playback::api::PlaybackController> controller,
                      std::shared_ptr<orv::services::playlistfiles::PlaylistTransfer> transfer,
                      platform::concurrent::DispatcherPtr listWorkers, platform::concurrent::DispatcherPtr io = {});

    // Shared in the view model's scope while collected and 5000 ms after the last collector left; the initial
    // state (loading) before the sources have all spoken. Made on first use, once the model is in its store.
    const platform::concurrent::StateFlow<PlaylistState>& state();
    // Each effect reaches one collector once; up to 64 wait for a collector, more are dropped.
    platform::concurrent::Flow<PlaylistEffect> effects() const { return effects_.receiveAsFlow(); }
    void onIntent(const PlaylistIntent& intent);

  private:
    // Queues every shown row and starts at `entryId`'s row (the first for none); nothing without rows or for a
    // row no longer shown.
    void play(std::optional<std::int64_t> entryId);

    std::shared_ptr<core::userdata::PlaylistRepository> playlists_;
    std::shared_ptr<core::userdata::FavoritesRepository> favorites_;
    std::shared_ptr<playback::api::PlaybackController> controller_;
    platform::concurrent::DispatcherPtr io_;
    platform::concurrent::Flow<PlaylistState> rows_;
    std::optional<platform::concurrent::StateFlow<PlaylistState>> state_;
    std::shared_ptr<platform::concurrent::AsyncMutex> moveLock_ = std::make_shared<platform::concurrent::AsyncMutex>();
    std::shared_ptr<platform::concurrent::AsyncMutex> toggleLock_ =
        std::make_shared<platform::concurrent::AsyncMutex>();
    platform::concurrent::Channel<PlaylistEffect> effects_{64};
};

}  // namespace orv::feature::playlist
