#include "feature/playlist/PlaylistViewModel.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "feature/playlist/PlaylistRows.hpp"
#include "feature/playlist/detail/PlaylistJobs.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/MapOn.hpp"
#include "platform/concurrent/StateIn.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/lang/Overloaded.hpp"

// Design note. The rows come from one pipeline, set up in the constructor and shared by state() from its first
// use: the five sources (entries, the catalog indexed by track id, the favourite ids as a set, the player's
// Playing slice, the running file job) are combined on "list-workers", where reducePlaylist builds the state; the
// indexes are rebuilt only when their own source emits, and Playing drops equal values, so the player's position
// reports never reach the reducer. The sources travel as shared pointers: a tick copies no index.
// Intents: PlayTrack, PlayAll, ToggleShuffle, CycleRepeatMode and the three effects act at once on the main
// thread; Remove, Move, ToggleFavorite and Clear are jobs of the view model's scope (detail/PlaylistJobs).

namespace orv::feature::playlist {

namespace concurrent = platform::concurrent;

namespace {

struct Sources {
    std::shared_ptr<const std::vector<core::userdata::PlaylistEntry>> entries;
    std::shared_ptr<const TracksById> tracks;
    std::shared_ptr<const FavoriteTrackIds> favorites;
    Playing playing;
    std::optional<core::userdata::PlaylistWork> working;
};

template <typename T>
std::shared_ptr<const T> share(T value) {
    return std::make_shared<const T>(std::move(value));
}

}  // namespace

PlaylistViewModel::PlaylistViewModel(std::shared_ptr<core::userdata::PlaylistRepository> playlists,
                                     std::shared_ptr<core::catalogdata::CatalogRepository> catalog,
                                     std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                                     std::shared_ptr<playback::api::PlaybackController> controller,
                                     std::shared_ptr<orv::services::playlistfiles::PlaylistTransfer> transfer,
                                     concurrent::DispatcherPtr listWorkers, concurrent::DispatcherPtr io)
    : playlists_(std::move(playlists)),
      favorites_(std::move(favorites)),
      controller_(std::move(controller)),
      io_(io ? std::move(io) : concurrent::Dispatchers::io()),
      rows_([&] {
          if (!playlists_ || !catalog || !favorites_ || !controller_ || !transfer || !listWorkers)
              throw std::invalid_argument("The playlist view model needs all of its services");
          auto entries = concurrent::map(playlists_->entries(),
                                         [](const std::vector<core::userdata::PlaylistEntry>& e) { return share(e); });
          auto tracks = concurrent::map(catalog->observeAllTracks(), [](const core::catalogdata::TrackListings& l) {
              return share(indexTracks(l));
          });
          auto favoriteIds = concurrent::map(favorites_->favoriteTrackIds(), [](const std::vector<std::string>& ids) {
              return share(FavoriteTrackIds(ids.begin(), ids.end()));
          });
          auto playing = concurrent::distinctUntilChanged(concurrent::map(controller_->state(), playingOf));
          concurrent::Flow<std::optional<core::userdata::PlaylistWork>> working = transfer->working();
          auto sources = concurrent::combine(entries, tracks, favoriteIds, playing, working,
                                             [](const auto& e, const auto& t, const auto& f, const Playing& p,
                                                const std::optional<core::userdata::PlaylistWork>& w) {
                                                 return Sources{e, t, f, p, w};
                                             });
          return concurrent::mapOn(
              sources, std::move(listWorkers),
              [](const Sources& s) {
                  return reducePlaylist(*s.entries, *s.tracks, *s.favorites, s.playing, s.working);
              },
              "The playlist rows");
      }()) {}

const concurrent::StateFlow<PlaylistState>& PlaylistViewModel::state() {
    if (!state_)
        state_.emplace(concurrent::stateIn(rows_, viewModelScope(), concurrent::SharingStarted::WhileSubscribed(5000),
                                           PlaylistState{}));
    return *state_;
}

void PlaylistViewModel::onIntent(const PlaylistIntent& intent) {
    namespace i = playlist_intent;
    std::visit(
        platform::lang::Overloaded{
            [&](const i::PlayTrack& c) { play(c.entryId); },
            [&](const i::PlayAll&) { play(std::nullopt); },
            [&](const i::Remove& c) { viewModelScope().launch(detail::removeEntry(playlists_, io_, c.entryId)); },
            [&](const i::Move& c) {
                viewModelScope().launch(detail::moveEntry(playlists_, moveLock_, io_, c.entryId, c.before));
            },
            [&](const i::ToggleFavorite& c) {
                viewModelScope().launch(detail::toggleFavorite(favorites_, toggleLock_, io_, c.trackId));
            },
            [&](const i::Clear&) { viewModelScope().launch(detail::clearPlaylist(playlists_, io_)); },
            [&](const i::ToggleShuffle&) {
                controller_->setShuffleEnabled(!controller_->state().value().shuffleEnabled);
            },
            [&](const i::CycleRepeatMode&) {
                controller_->setRepeatMode(playback::api::next(controller_->state().value().repeatMode));
            },
            [&](const i::Export&) { effects_.trySend(playlist_effect::Export{}); },
            [&](const i::Import&) { effects_.trySend(playlist_effect::Import{}); },
            [&](const i::Share&) { effects_.trySend(playlist_effect::Share{}); },
        },
        intent);
}

void PlaylistViewModel::play(std::optional<std::int64_t> entryId) {
    const PlaylistState shown = state().value();
    if (shown.tracks.empty())
        return;
    std::int32_t start = 0;
    if (entryId) {
        const auto row = std::find_if(shown.tracks.begin(), shown.tracks.end(),
                                      [&](const PlaylistTrackItem& item) { return item.entryId == *entryId; });
        if (row == shown.tracks.end())
            return;
        start = static_cast<std::int32_t>(row - shown.tracks.begin());
    }
    controller_->setQueue(queueOf(shown.tracks), start, true);
}

}  // namespace orv::feature::playlist
