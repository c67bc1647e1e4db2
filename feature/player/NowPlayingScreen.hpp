#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "design/layout/WindowFold.hpp"
#include "feature/player/PlayerContract.hpp"
#include "feature/player/TrackWindow.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/runtime/CompositionLocal.hpp"
#include "ui/unit/Units.hpp"

namespace orv::feature::player {

// Draws the audio-output picker in the bounds its modifier gives.
using OutputPicker = std::shared_ptr<const std::function<void(const ui::layout::Modifier&)>>;

// The picker the now-playing title bar ends with; none by default (the desktop provides OutputChooser).
inline const ui::runtime::CompositionLocal<OutputPicker> LocalOutputPicker =
    ui::runtime::staticCompositionLocalOf<OutputPicker>([] { return OutputPicker{}; });

// The now-playing title bar: back (calls `onBack`), 4 dp, the screen's title across the rest, then the picker of
// LocalOutputPicker in a 44 dp square when there is one. Composable.
void TitleBar(std::function<void()> onBack, const ui::runtime::Site& site = ui::runtime::Site::current());

// How the now-playing screen arranges its pieces for its box.
enum class NowPlayingArrangement {
    // A horizontal fold: title and artwork above it, the track window and the controls below.
    TABLETOP,
    // Wide and taller than wide: one column.
    SINGLE_COLUMN,
    // Wide: title and artwork beside the track window and the controls.
    TWO_PANES,
    // Narrow: one scrolling column with the artwork held to a height.
    COMPACT,
};

// The arrangement for a box of this size with this fold crossing it.
NowPlayingArrangement arrangementFor(ui::unit::Dp maxWidth, ui::unit::Dp maxHeight,
                                     const std::optional<design::layout::FoldCrossing>& crossing);

// The tallest the compact arrangement's artwork may be in a box `maxHeight` high, when the track window's words
// take `wordsHeight` (compactWordsHeight): what the rest leaves, held to 160..280 dp.
ui::unit::Dp compactArtworkLimit(ui::unit::Dp maxHeight, ui::unit::Dp wordsHeight);
// The track window's height in the compact set with two title lines and one line of each other text.
ui::unit::Dp compactWordsHeight(const TrackWindowSizes& sizes);

// The tabletop arrangement's upper section (it ends half a gap above the fold) and the space after it (to half a
// gap below the fold), for a fold from `start` to `end` dp; neither is ever negative.
struct TabletopSplit {
    ui::unit::Dp upper;
    ui::unit::Dp gap;
    bool operator==(const TabletopSplit&) const = default;
};
TabletopSplit tabletopSplit(ui::unit::Dp start, ui::unit::Dp end);

// The full player: the title bar (back sends Close), the artwork pager, the track window and the transport row,
// arranged for the box's size and fold. It fills the space it is given. Composable.
void NowPlayingScreen(const PlayerUiState& state, const PlayerIntentSink& sink,
                      const ui::layout::Modifier& modifier = {},
                      const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::feature::player
