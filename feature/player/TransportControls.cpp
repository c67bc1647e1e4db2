#include "feature/player/TransportControls.hpp"

#include <functional>

#include "design/component/OrvelButton.hpp"
#include "design/component/PixelIcon.hpp"
#include "feature/player/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::player {

namespace component = design::component;
using component::PixelIcons;
using playback::api::RepeatMode;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using namespace ui::unit::literals;

namespace {

struct TransportActions {
    std::function<void()> shuffle, previous, playPause, stop, next, repeat;
};

std::function<void()> sending(const PlayerIntentSink& sink, PlayerIntent intent) {
    return [sink, intent] { (*sink)(intent); };
}

const ui::resources::TextResource& repeatState(RepeatMode mode) {
    switch (mode) {
        case RepeatMode::ALL:
            return Res::string::repeat_all();
        case RepeatMode::ONE:
            return Res::string::repeat_one();
        case RepeatMode::OFF:
            break;
    }
    return Res::string::repeat_off();
}

}  // namespace

void TransportControls(const PlayerUiState& state, const PlayerIntentSink& sink, const Modifier& modifier,
                       const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const TransportActions& actions = ui::runtime::remember(ui::runtime::Keys(sink), [&] {
            return TransportActions{sending(sink, intent::ToggleShuffle{}), sending(sink, intent::Previous{}),
                                    sending(sink, intent::PlayPause{}),     sending(sink, intent::Stop{}),
                                    sending(sink, intent::Next{}),          sending(sink, intent::CycleRepeatMode{})};
        });
        namespace strings = Res::string;
        ui::layout::Row(
            modifier,
            {.horizontalArrangement = ui::layout::Arrangement::spaceEvenly(),
             .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
            [&] {
                component::OrvelIconButton(
                    PixelIcons::Shuffle(), stringResource(strings::action_shuffle()), actions.shuffle, {},
                    {.selected = state.shuffleEnabled,
                     .stateDescription =
                         stringResource(state.shuffleEnabled ? strings::shuffle_on() : strings::shuffle_off())});
                component::OrvelIconButton(PixelIcons::Previous(), stringResource(strings::action_previous()),
                                           actions.previous, {}, {.enabled = state.hasTrack});
                component::OrvelIconButton(
                    state.isPlaying ? PixelIcons::Pause() : PixelIcons::Play(),
                    stringResource(state.isPlaying ? strings::action_pause() : strings::action_play()),
                    actions.playPause, Modifier().size(64_dp),
                    {.enabled = state.hasTrack, .iconSize = 28_dp, .framed = true});
                component::OrvelIconButton(PixelIcons::Stop(), stringResource(strings::action_stop()), actions.stop, {},
                                           {.enabled = state.hasTrack});
                component::OrvelIconButton(PixelIcons::Next(), stringResource(strings::action_next()), actions.next, {},
                                           {.enabled = state.canSkipNext});
                component::OrvelIconButton(
                    state.repeatMode == RepeatMode::ONE ? PixelIcons::RepeatOne() : PixelIcons::Repeat(),
                    stringResource(strings::action_repeat()), actions.repeat, {},
                    {.selected = state.repeatMode != RepeatMode::OFF,
                     .stateDescription = stringResource(repeatState(state.repeatMode))});
            });
    });
}

}  // namespace orv::feature::player
