#include "feature/player/PlayerRoutes.hpp"

#include <optional>
#include <utility>

#include "feature/player/MiniPlayer.hpp"
#include "feature/player/NowPlayingScreen.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::player {

namespace {

// What a window key left over asks of the player, as the transport row's buttons would: none for another key, one
// with modifiers other than Shift on the media keys, or a button that is disabled.
std::optional<PlayerIntent> windowKeyIntent(const ui::input::KeyEvent& event, const PlayerUiState& state) {
    using ui::input::Key;
    const auto& m = event.modifiers;
    if (m.ctrl || m.alt || m.meta)
        return std::nullopt;
    switch (event.key) {
        case Key::SPACE:
            if (m.shift)
                return std::nullopt;
            [[fallthrough]];
        case Key::MEDIA_PLAY_PAUSE:
            return state.hasTrack ? std::optional<PlayerIntent>(intent::PlayPause{}) : std::nullopt;
        case Key::MEDIA_STOP:
            return state.hasTrack ? std::optional<PlayerIntent>(intent::Stop{}) : std::nullopt;
        case Key::MEDIA_PREVIOUS:
            return state.hasTrack ? std::optional<PlayerIntent>(intent::Previous{}) : std::nullopt;
        case Key::MEDIA_NEXT:
            return state.canSkipNext ? std::optional<PlayerIntent>(intent::Next{}) : std::nullopt;
        default:
            return std::nullopt;
    }
}

// What a route shows, from the state it composes from and its intent sink.
using Screen = std::function<void(const PlayerUiState&, const PlayerIntentSink&)>;

// The pattern both routes share: `composed` collected while the lifecycle is started (in the route's own restart
// scope), the latest callback for the route's own effect (the other one is taken and dropped), one intent sink per
// view model, and Space and the media keys.
void playerRoute(const std::shared_ptr<PlayerViewModel>& viewModel, PlayerEffect handled,
                 std::function<void()> callback, const platform::concurrent::StateFlow<PlayerUiState>& composed,
                 Screen screen, const ui::runtime::Site& site) {
    // A restart scope of its own: a position report recomposes the route alone, not the screen around it.
    ui::runtime::restartableGroup(
        site, [viewModel, handled, callback = std::move(callback), composed, screen = std::move(screen)] {
            const PlayerUiState state = ui::lifecycle::collectAsState(composed).value();
            const auto latest = ui::runtime::rememberUpdatedState(callback);
            ui::runtime::DisposableEffect(
                viewModel.get(), [viewModel, handled, latest, main = ui::runtime::currentComposer().mainDispatcher()](
                                     ui::runtime::DisposableEffectScope& scope) {
                    auto effects = std::make_shared<platform::concurrent::Subscription>(
                        viewModel->effects().collect(main, [handled, latest](const PlayerEffect& effect) {
                            if (effect == handled && latest.peek())
                                latest.peek()();
                        }));
                    return scope.onDispose([effects] { effects->unsubscribe(); });
                });
            const PlayerIntentSink& sink = ui::runtime::remember(ui::runtime::Keys(viewModel.get()), [&] {
                return intentSink([weak = std::weak_ptr<PlayerViewModel>(viewModel)](const PlayerIntent& intent) {
                    if (auto model = weak.lock())
                        model->onIntent(intent);
                });
            });
            // Space and the media keys play wherever the player shows, unless a focused element or a text field
            // takes them.
            ui::input::WindowKeyHandler([sink, state](const ui::input::KeyEvent& event) {
                const std::optional<PlayerIntent> intent = windowKeyIntent(event, state);
                if (!intent)
                    return false;
                if (event.isDown() && !event.repeat)
                    (*sink)(*intent);
                return true;
            });
            screen(state, sink);
        });
}

}  // namespace

void MiniPlayerRoute(const std::shared_ptr<PlayerViewModel>& viewModel, std::function<void()> onOpen,
                     const ui::layout::Modifier& modifier, const ui::runtime::Site& site) {
    // Composed from the state without its position; the position reaches the bar alone, read while drawing, and
    // only when it moves the bar by a pixel.
    playerRoute(
        viewModel, PlayerEffect::OPEN_NOW_PLAYING, std::move(onOpen), viewModel->trackState(),
        [viewModel, modifier](const PlayerUiState& state, const PlayerIntentSink& sink) {
            const auto& steps = ui::runtime::remember([] { return ui::runtime::MutableState<int>(0); });
            MiniPlayer(state, ui::lifecycle::collectAsState(viewModel->played(steps.value())), sink, modifier,
                       [steps](int count) { steps.setValue(count); });
        },
        site);
}

void NowPlayingRoute(const std::shared_ptr<PlayerViewModel>& viewModel, std::function<void()> onBack,
                     const ui::layout::Modifier& modifier, const ui::runtime::Site& site) {
    playerRoute(
        viewModel, PlayerEffect::NAVIGATE_BACK, std::move(onBack), viewModel->state(),
        [modifier](const PlayerUiState& state, const PlayerIntentSink& sink) {
            NowPlayingScreen(state, sink, modifier);
        },
        site);
}

}  // namespace orv::feature::player
