#include "feature/player/NowPlayingScreen.hpp"

#include <algorithm>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/layout/FillingColumn.hpp"
#include "design/layout/FoldAwareBox.hpp"
#include "design/layout/OrvelBreakpoints.hpp"
#include "design/layout/OrvelTwoPane.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/player/ArtworkPager.hpp"
#include "feature/player/Res.hpp"
#include "feature/player/TransportControls.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/LayoutId.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::player {

namespace component = design::component;
using design::layout::FoldCrossing;
using design::theme::OrvelTheme;
using ui::layout::Modifier;
using ui::unit::Dp;
using namespace ui::unit::literals;

namespace {

constexpr Dp GAP = 12_dp;
constexpr Dp TITLE_SPACE = 4_dp;
constexpr Dp PICKER_SIZE = 44_dp;
constexpr float FIRST_PANE_SHARE = 0.42f;
constexpr Dp ARTWORK_LEAST = 160_dp;
constexpr Dp ARTWORK_MOST = 280_dp;
// What the compact column holds besides the artwork and the words: the title bar (48), the transport row (64),
// three gaps and 2 dp of slack.
constexpr Dp COMPACT_REST{48.f + 64.f + 3 * GAP.value + 2.f};

const Dp UNSET{Dp::UNSPECIFIED};

Modifier filler() {
    return Modifier().then(ui::layout::layoutId(design::layout::Fills{}));
}

// The title bar and the transport row show nothing of the position: composed again only when what they show
// changes, so a position report skips them. `close` is the one remembered for `sink`.
void KeptTitleBar(const std::function<void()>& close, const PlayerIntentSink& sink,
                  const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::runtime::skippableGroup(site, ui::runtime::Keys(sink), [close] { TitleBar(close); });
}

void KeptTransportControls(const PlayerUiState& state, const PlayerIntentSink& sink,
                           const ui::runtime::Site& site = ui::runtime::Site::current()) {
    PlayerUiState shown;
    shown.hasTrack = state.hasTrack;
    shown.isPlaying = state.isPlaying;
    shown.canSkipNext = state.canSkipNext;
    shown.shuffleEnabled = state.shuffleEnabled;
    shown.repeatMode = state.repeatMode;
    ui::runtime::skippableGroup(site,
                                ui::runtime::Keys(sink, shown.hasTrack, shown.isPlaying, shown.canSkipNext,
                                                  shown.shuffleEnabled, shown.repeatMode),
                                [shown, sink] { TransportControls(shown, sink, Modifier().fillMaxWidth()); });
}

// The title bar over the artwork, which takes the rest of the column.
void TitleAndArtwork(const PlayerUiState& state, const PlayerIntentSink& sink, const std::function<void()>& close,
                     const Modifier& modifier) {
    ui::layout::Column(modifier, {.verticalArrangement = ui::layout::Arrangement::spacedBy(GAP)}, [&] {
        KeptTitleBar(close, sink);
        Artwork(state, sink, Modifier().fillMaxWidth().weight(1.f));
    });
}

// The track window stretched over the transport row.
void WindowOverControls(const PlayerUiState& state, const PlayerIntentSink& sink, const Modifier& modifier) {
    design::layout::FillingColumn(
        modifier, [&] { KeptTransportControls(state, sink); }, [&] { TrackWindow(state, sink, filler()); });
}

}  // namespace

void TitleBar(std::function<void()> onBack, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const OutputPicker picker = LocalOutputPicker.current();
        ui::layout::Row(Modifier().fillMaxWidth(),
                        {.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY}, [&] {
                            component::OrvelIconButton(component::PixelIcons::Back(),
                                                       ui::foundation::stringResource(Res::string::action_back()),
                                                       std::move(onBack));
                            ui::layout::Spacer(Modifier().width(TITLE_SPACE));
                            component::OrvelText(ui::foundation::stringResource(Res::string::now_playing_title()),
                                                 Modifier().weight(1.f),
                                                 {.style = OrvelTheme::typography().heading, .maxLines = 1});
                            if (picker)
                                (*picker)(Modifier().size(PICKER_SIZE));
                        });
    });
}

NowPlayingArrangement arrangementFor(Dp maxWidth, Dp maxHeight, const std::optional<FoldCrossing>& crossing) {
    if (crossing && !crossing->isVertical)
        return NowPlayingArrangement::TABLETOP;
    const bool wide = maxWidth >= design::layout::OrvelBreakpoints::mediumMinWidth;
    const bool tall = maxHeight > maxWidth && !crossing;
    if (wide && tall)
        return NowPlayingArrangement::SINGLE_COLUMN;
    if (wide)
        return NowPlayingArrangement::TWO_PANES;
    return NowPlayingArrangement::COMPACT;
}

Dp compactWordsHeight(const TrackWindowSizes& sizes) {
    const WordSizes& words = sizes.compact;
    return sizes.chrome + words.title.lines(2) + words.album.firstLine + words.artist.firstLine + words.year.firstLine +
           2_dp;
}

Dp compactArtworkLimit(Dp maxHeight, Dp wordsHeight) {
    return Dp{std::clamp((maxHeight - COMPACT_REST - wordsHeight).value, ARTWORK_LEAST.value, ARTWORK_MOST.value)};
}

TabletopSplit tabletopSplit(Dp start, Dp end) {
    const float upper = std::max(0.f, start.value - GAP.value / 2);
    const float lowerStart = std::max(0.f, end.value + GAP.value / 2);
    return {Dp{upper}, Dp{std::max(0.f, lowerStart - upper)}};
}

void NowPlayingScreen(const PlayerUiState& state, const PlayerIntentSink& sink, const Modifier& modifier,
                      const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const std::function<void()>& close = ui::runtime::remember(
            ui::runtime::Keys(sink), [&] { return std::function<void()>([sink] { (*sink)(intent::Close{}); }); });
        const TrackWindowSizes sizes = rememberTrackWindowSizes();
        const ui::unit::Density density = ui::layout::LocalDensity.current();
        design::layout::FoldAwareBox(modifier.fillMaxSize(), [&](const ui::layout::BoxWithConstraintsScope& box,
                                                                 const std::optional<FoldCrossing>& crossing) {
            switch (arrangementFor(box.maxWidth, box.maxHeight, crossing)) {
                case NowPlayingArrangement::TABLETOP: {
                    const float perDp = static_cast<float>(density.density);
                    const TabletopSplit split = tabletopSplit(Dp{crossing->start / perDp}, Dp{crossing->end / perDp});
                    ui::layout::Column(Modifier().fillMaxSize(), [&] {
                        TitleAndArtwork(state, sink, close, Modifier().fillMaxWidth().height(split.upper));
                        ui::layout::Spacer(Modifier().height(split.gap));
                        WindowOverControls(state, sink, Modifier().fillMaxWidth().weight(1.f));
                    });
                    break;
                }
                case NowPlayingArrangement::SINGLE_COLUMN:
                    ui::layout::Column(Modifier().fillMaxSize(),
                                       {.verticalArrangement = ui::layout::Arrangement::spacedBy(GAP)}, [&] {
                                           KeptTitleBar(close, sink);
                                           Artwork(state, sink, Modifier().fillMaxWidth().weight(1.f));
                                           TrackWindow(state, sink);
                                           KeptTransportControls(state, sink);
                                       });
                    break;
                case NowPlayingArrangement::TWO_PANES:
                    design::layout::OrvelTwoPane(
                        [&] { TitleAndArtwork(state, sink, close, Modifier().fillMaxSize()); },
                        [&] { WindowOverControls(state, sink, Modifier().fillMaxSize()); }, Modifier().fillMaxSize(),
                        {.gap = GAP, .firstPaneWidth = [](Dp width) { return (width - GAP) * FIRST_PANE_SHARE; }});
                    break;
                case NowPlayingArrangement::COMPACT: {
                    const Dp limit = compactArtworkLimit(box.maxHeight, compactWordsHeight(sizes));
                    design::layout::FillingColumn(
                        Modifier().fillMaxSize(), [&] { KeptTransportControls(state, sink); },
                        [&] {
                            KeptTitleBar(close, sink);
                            Artwork(state, sink, Modifier().fillMaxWidth().sizeIn(UNSET, UNSET, UNSET, limit));
                            TrackWindow(state, sink, filler());
                        });
                    break;
                }
            }
        });
    });
}

}  // namespace orv::feature::player
