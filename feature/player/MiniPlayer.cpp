#include "feature/player/MiniPlayer.hpp"

#include <algorithm>
#include <functional>

#include "design/component/OrvelArtwork.hpp"
#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelProgressBar.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/player/FailureText.hpp"
#include "feature/player/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::player {

namespace component = design::component;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using namespace ui::unit::literals;

namespace {

constexpr ui::unit::Dp PADDING = 6_dp;
constexpr ui::unit::Dp GAP = 8_dp;
constexpr ui::unit::Dp ARTWORK_WIDTH = 48_dp;
constexpr ui::unit::Dp ARTWORK_HEIGHT = 40_dp;

struct MiniActions {
    std::function<void()> open, playPause, next;
};

}  // namespace

void MiniPlayer(const PlayerUiState& state, ui::runtime::State<float> played, const PlayerIntentSink& sink,
                const Modifier& modifier, std::function<void(int)> onBarSteps, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const MiniActions& actions = ui::runtime::remember(ui::runtime::Keys(sink), [&] {
            return MiniActions{[sink] { (*sink)(intent::OpenNowPlaying{}); }, [sink] { (*sink)(intent::PlayPause{}); },
                               [sink] { (*sink)(intent::Next{}); }};
        });
        if (!state.hasTrack)
            return;
        component::OrvelWindow(
            modifier.fillMaxWidth(), {.padding = ui::layout::PaddingValues{PADDING, PADDING, PADDING, PADDING}}, [&] {
                // The track and the buttons stay as they are while only the position moves.
                ui::runtime::skippableGroup(
                    ui::runtime::Site::current(),
                    ui::runtime::Keys(sink, state.artwork, state.title, state.album, state.error, state.isPlaying,
                                      state.canSkipNext),
                    [actions, state] {
                        const auto colors = OrvelTheme::colors();
                        const auto typography = OrvelTheme::typography();
                        ui::layout::Row(
                            Modifier().fillMaxWidth(),
                            {.horizontalArrangement = ui::layout::Arrangement::spacedBy(GAP),
                             .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
                            [&] {
                                const Modifier trackArea =
                                    Modifier()
                                        .weight(1.f)
                                        .sizeIn(ui::unit::Dp{ui::unit::Dp::UNSPECIFIED}, component::MinTouchSize,
                                                ui::unit::Dp{ui::unit::Dp::UNSPECIFIED},
                                                ui::unit::Dp{ui::unit::Dp::UNSPECIFIED})
                                        .then(ui::input::clickable(
                                            actions.open,
                                            {.role = ui::layout::Role::BUTTON,
                                             .onClickLabel = stringResource(Res::string::action_open_now_playing())}));
                                ui::layout::Row(trackArea,
                                                {.horizontalArrangement = ui::layout::Arrangement::spacedBy(GAP),
                                                 .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
                                                [&] {
                                                    component::OrvelArtwork(
                                                        state.artwork, Modifier().size(ARTWORK_WIDTH, ARTWORK_HEIGHT));
                                                    ui::layout::Column(Modifier().weight(1.f), [&] {
                                                        component::OrvelText(state.title, {}, {.maxLines = 1});
                                                        // Why the track stopped, in the album's place.
                                                        if (state.error)
                                                            component::OrvelText(failureText(*state.error), {},
                                                                                 {.style = typography.caption,
                                                                                  .color = colors.accent,
                                                                                  .maxLines = 1});
                                                        else if (state.album)
                                                            component::OrvelText(*state.album, {},
                                                                                 {.style = typography.caption,
                                                                                  .color = colors.textDim,
                                                                                  .maxLines = 1});
                                                    });
                                                });
                                component::OrvelIconButton(
                                    state.isPlaying ? component::PixelIcons::Pause() : component::PixelIcons::Play(),
                                    stringResource(state.isPlaying ? Res::string::action_pause()
                                                                   : Res::string::action_play()),
                                    actions.playPause);
                                component::OrvelIconButton(component::PixelIcons::Next(),
                                                           stringResource(Res::string::action_next()), actions.next, {},
                                                           {.enabled = state.canSkipNext});
                            });
                    });
                Modifier bar;
                if (onBarSteps)
                    bar = bar.onSizeChanged(
                        [onBarSteps, density = ui::layout::LocalDensity.current()](ui::unit::IntSize size) {
                            onBarSteps(component::gaugeSteps(size.width, density));
                        });
                component::OrvelProgressBar(played, bar);
            });
    });
}

}  // namespace orv::feature::player
