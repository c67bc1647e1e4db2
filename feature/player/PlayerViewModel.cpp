#include "feature/player/PlayerViewModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/concurrent/First.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/StateIn.hpp"
#include "platform/concurrent/Task.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "platform/lang/Overloaded.hpp"
#include "ui/unit/Units.hpp"

namespace orv::feature::player {

namespace api = playback::api;
namespace concurrent = platform::concurrent;
using core::userdata::FavoritesRepository;
using core::userdata::PlaylistRepository;

PlayerViewModel::PlayerViewModel(std::shared_ptr<api::PlaybackController> controller,
                                 std::shared_ptr<FavoritesRepository> favorites,
                                 std::shared_ptr<PlaylistRepository> playlist, concurrent::DispatcherPtr io)
    : controller_(std::move(controller)),
      favorites_(std::move(favorites)),
      playlist_(std::move(playlist)),
      io_(io ? std::move(io) : concurrent::Dispatchers::io()),
      initial_(toUiState(controller_->state().value(), {}, {})) {}

concurrent::Flow<PlayerUiState> PlayerViewModel::uiStateOf(const concurrent::Flow<api::PlayerState>& playback) const {
    const auto favoriteIds = concurrent::map(favorites_->favoriteTrackIds(), [](const std::vector<std::string>& ids) {
        return std::set<std::string>(ids.begin(), ids.end());
    });
    return concurrent::combine(
        playback, favoriteIds, core::userdata::observeTrackIds(*playlist_),
        [](const api::PlayerState& state, const std::set<std::string>& favorite,
           const std::set<std::string>& inPlaylist) { return toUiState(state, favorite, inPlaylist); });
}

template <typename T>
concurrent::StateFlow<T> PlayerViewModel::shared(const concurrent::Flow<T>& flow, T initial) {
    return concurrent::stateIn<T>(flow, viewModelScope(), concurrent::SharingStarted::WhileSubscribed(STOP_GRACE_MS),
                                  std::move(initial));
}

concurrent::StateFlow<PlayerUiState> PlayerViewModel::state() {
    if (!state_)
        state_.emplace(shared(uiStateOf(controller_->state()), initial_));
    return *state_;
}

namespace {
template <typename State>
State withoutPosition(State state) {
    state.positionMs = 0;
    return state;
}

}  // namespace

concurrent::StateFlow<PlayerUiState> PlayerViewModel::trackState() {
    // A position report stops at the first step: nothing after it runs for it.
    if (!trackState_)
        trackState_.emplace(shared(uiStateOf(concurrent::distinctUntilChanged(
                                       concurrent::map(controller_->state(), withoutPosition<api::PlayerState>))),
                                   withoutPosition(state().value())));
    return *trackState_;
}

concurrent::StateFlow<float> PlayerViewModel::played(int steps) {
    // One bar at a time: a new width replaces the flow, and the old one ends with its last collector.
    if (steps != playedSteps_) {
        played_.reset();
        playedSteps_ = steps;
    }
    // Straight from the controller's state: the favourites and the playlist do not move the bar.
    if (!played_) {
        const auto fraction = [steps](const api::PlayerState& state) { return onStep(playedFraction(state), steps); };
        played_.emplace(
            shared(concurrent::map(controller_->state(), fraction), fraction(controller_->state().value())));
    }
    return *played_;
}

void PlayerViewModel::onIntent(const PlayerIntent& intent) {
    const api::PlayerState s = controller_->state().value();
    api::PlaybackController& controller = *controller_;
    std::visit(platform::lang::Overloaded{
                   [&](const intent::PlayPause&) {
                       if (s.playWhenReady && s.status == api::PlaybackStatus::READY) {
                           controller.pause();
                       } else {
                           controller.play();
                       }
                   },
                   [&](const intent::Stop&) { controller.stop(); },
                   [&](const intent::Next&) { controller.skipToNext(); },
                   [&](const intent::Previous&) { controller.skipToPrevious(); },
                   [&](const intent::PreviousTrack&) {
                       const auto previous = s.previousIndex();
                       if (previous && *previous != s.currentIndex)
                           controller.skipToIndex(*previous);
                   },
                   [&](const intent::SeekTo& seek) {
                       if (s.durationMs && *s.durationMs >= 1)
                           controller.seekTo(seekTargetMs(seek.fraction, *s.durationMs));
                   },
                   [&](const intent::CycleRepeatMode&) { controller.setRepeatMode(api::next(s.repeatMode)); },
                   [&](const intent::ToggleShuffle&) { controller.setShuffleEnabled(!s.shuffleEnabled); },
                   [&](const intent::ToggleFavorite&) {
                       if (const auto item = s.currentItem())
                           toggleFavorite(item->id);
                   },
                   [&](const intent::TogglePlaylist&) {
                       if (const auto item = s.currentItem())
                           togglePlaylist(item->id);
                   },
                   [&](const intent::OpenNowPlaying&) { effects_.trySend(PlayerEffect::OPEN_NOW_PLAYING); },
                   [&](const intent::Close&) { effects_.trySend(PlayerEffect::NAVIGATE_BACK); },
               },
               intent);
}

void PlayerViewModel::toggleFavorite(const std::string& trackId) {
    viewModelScope().launch([](std::shared_ptr<concurrent::AsyncMutex> toggles,
                               std::shared_ptr<FavoritesRepository> favorites, std::string id,
                               concurrent::DispatcherPtr io) -> concurrent::Task<void> {
        // One toggle after the other, each decided by the repository's list as the last one left it (not by what
        // the screen showed), so a double click cancels out instead of writing the first click's answer twice.
        auto guard = co_await toggles->lock();
        const std::vector<std::string> ids = co_await concurrent::first(favorites->favoriteTrackIds());
        const bool favorite = std::find(ids.begin(), ids.end(), id) == ids.end();
        co_await concurrent::withContext(io, [&] { favorites->setTrackFavorite(id, favorite); });
    }(toggles_, favorites_, trackId, io_));
}

void PlayerViewModel::togglePlaylist(const std::string& trackId) {
    viewModelScope().launch([](std::shared_ptr<concurrent::AsyncMutex> toggles,
                               std::shared_ptr<PlaylistRepository> playlist, std::string id,
                               concurrent::DispatcherPtr io) -> concurrent::Task<void> {
        auto guard = co_await toggles->lock();
        co_await concurrent::withContext(io, [&] { core::userdata::toggle(*playlist, id); });
    }(toggles_, playlist_, trackId, io_));
}

float onStep(float fraction, int steps) {
    if (steps <= 0)
        return fraction;
    const float count = static_cast<float>(steps);
    return static_cast<float>(ui::unit::roundHalfUp(fraction * count)) / count;
}

std::int64_t seekTargetMs(float fraction, std::int64_t durationMs) {
    const float held = std::isnan(fraction) ? fraction : std::clamp(fraction, 0.f, 1.f);
    const float product = held * static_cast<float>(durationMs);
    if (std::isnan(product))
        return 0;
    // 2^63 is exact in a float; the largest float below it converts without overflow.
    constexpr float limit = 9223372036854775808.f;
    if (product >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (product <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(product);
}

}  // namespace orv::feature::player
