#pragma once

#include <functional>

#include "feature/player/PlayerContract.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::feature::player {

// The bar under the app's screens while a track is current: a framed window with the artwork, the title and the
// album, or in the album's place the reason the track stopped (a tap there sends OpenNowPlaying), play/pause, next and
// a progress bar showing `played` (a fraction, read while drawing: a new value redraws only the columns of the bar's
// fill it moved). Without a track it draws nothing and takes no space. Each press sends one intent to `sink`.
// `onBarSteps` hears how many pixels the bar can show (design::component::gaugeSteps) when it is laid out at a new
// width. Composable.
void MiniPlayer(const PlayerUiState& state, ui::runtime::State<float> played, const PlayerIntentSink& sink,
                const ui::layout::Modifier& modifier = {}, std::function<void(int)> onBarSteps = {},
                const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::feature::player
