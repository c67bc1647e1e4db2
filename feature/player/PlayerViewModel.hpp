#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/userdata/FavoritesRepository.hpp"
#include "core/userdata/PlaylistRepository.hpp"
#include "feature/player/PlayerContract.hpp"
#include "platform/concurrent/AsyncMutex.hpp"
#include "platform/concurrent/Channel.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "playback/api/PlaybackController.hpp"
#include "ui/lifecycle/ViewModel.hpp"

namespace orv::feature::player {

// The one view model of the mini player and the now-playing screen; each route has its own instance. It combines
// the controller's state with the favourite and the playlist track ids into one PlayerUiState, and turns each
// intent into a controller call, a favourite or playlist toggle or an effect for its route. Every intent is
// decided on the controller's state at the time it arrives, never on what a screen drew.
// The favourite and playlist toggles run one after another, so a second click reads what the first one wrote.
// Thread affinity: the main thread; the toggles' repository calls go to `io`.
class PlayerViewModel final : public ui::lifecycle::ViewModel {
  public:
    // How long the inputs stay observed after the last collector of state() left.
    static constexpr std::int64_t STOP_GRACE_MS = 5'000;
    // Effects kept for the route while nobody takes them; more are dropped.
    static constexpr std::size_t EFFECT_CAPACITY = 64;

    PlayerViewModel(std::shared_ptr<playback::api::PlaybackController> controller,
                    std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                    std::shared_ptr<core::userdata::PlaylistRepository> playlist,
                    platform::concurrent::DispatcherPtr io = nullptr);

    // What the screens draw. Starts at the controller's current state with nothing marked; the inputs are
    // observed only while someone collects (and STOP_GRACE_MS after). Needs the model to be in a store.
    platform::concurrent::StateFlow<PlayerUiState> state();
    // state() without its position (positionMs 0), and the played fraction of state() (playedFraction) apart:
    // the mini player composes from the first and only draws the second, so a position report composes nothing.
    // With `steps` above 0 the fraction is the nearest of that many equal steps (a bar's pixels), so a report that
    // leaves the bar on its pixel changes nothing and draws nothing. Both follow the controller's state on their own
    // (not through state()): a position report stops before the first is made again, and reaches the second in one
    // step.
    platform::concurrent::StateFlow<PlayerUiState> trackState();
    platform::concurrent::StateFlow<float> played(int steps = 0);
    // The one-shot effects, each delivered once, to one collector.
    platform::concurrent::Flow<PlayerEffect> effects() const { return effects_.receiveAsFlow(); }
    // Returns at once; a toggle runs on in the model's scope.
    void onIntent(const PlayerIntent& intent);

  private:
    // The screens' state of `playback` with the favourite and the playlist track ids.
    platform::concurrent::Flow<PlayerUiState> uiStateOf(
        const platform::concurrent::Flow<playback::api::PlayerState>& playback) const;
    // `flow` shared while collected (and STOP_GRACE_MS after), starting at `initial`.
    template <typename T>
    platform::concurrent::StateFlow<T> shared(const platform::concurrent::Flow<T>& flow, T initial);
    void toggleFavorite(const std::string& trackId);
    void togglePlaylist(const std::string& trackId);

    std::shared_ptr<playback::api::PlaybackController> controller_;
    std::shared_ptr<core::userdata::FavoritesRepository> favorites_;
    std::shared_ptr<core::userdata::PlaylistRepository> playlist_;
    platform::concurrent::DispatcherPtr io_;
    PlayerUiState initial_;
    std::optional<platform::concurrent::StateFlow<PlayerUiState>> state_;
    std::optional<platform::concurrent::StateFlow<PlayerUiState>> trackState_;
    std::optional<platform::concurrent::StateFlow<float>> played_;
    int playedSteps_ = 0;  // the steps of played_
    platform::concurrent::Channel<PlayerEffect> effects_{EFFECT_CAPACITY};
    // The favourite and playlist toggles, one at a time in the order they were asked for.
    std::shared_ptr<platform::concurrent::AsyncMutex> toggles_ = std::make_shared<platform::concurrent::AsyncMutex>();
};

// The position a seek to `fraction` of `durationMs` goes to: the fraction held to 0..1 and multiplied in single
// precision, then truncated with saturation (a NaN gives 0, the 64-bit ends beyond them).
std::int64_t seekTargetMs(float fraction, std::int64_t durationMs);

// `fraction` at the nearest of `steps` equal steps over 0..1; as it is when `steps` is 0 or less.
float onStep(float fraction, int steps);

}  // namespace orv::feature::player
