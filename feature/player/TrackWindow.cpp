#include "feature/player/TrackWindow.hpp"

#include <functional>
#include <string>

#include "design/component/OrvelProgressBar.hpp"
#include "design/component/OrvelRowActions.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/format/PlaybackTime.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/player/FailureText.hpp"
#include "feature/player/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/BoxWithConstraints.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::player {

namespace component = design::component;
using design::theme::OrvelTheme;
using ui::foundation::TextStyle;
using ui::layout::Modifier;
using ui::unit::Dp;
using namespace ui::unit::literals;

namespace {

// Space over the seek bar while there is a track (the row actions stand in it), and without one.
constexpr Dp SEEK_INSET_WITH_TRACK = 32_dp;
constexpr Dp SEEK_INSET_WITHOUT_TRACK = 8_dp;
// The row actions' touch height, counted into the window's chrome below the bar's inset.
constexpr Dp ROW_ACTIONS_HEIGHT = 48_dp;
// Kept free of the available height before fitting, against rounding.
constexpr Dp FIT_SLACK = 2_dp;
constexpr Dp ERROR_GAP = 8_dp;
// How far Left and Right move the focused seek bar.
constexpr std::int64_t KEY_SEEK_MS = 5000;
// The row actions move towards the start by half of what each button's width adds to its 20 dp icon.
constexpr Dp ROW_ACTIONS_SHIFT{(component::RowActionWidth.value - 20.f) / 2.f};

struct TrackActions {
    std::function<void(float)> seek;
    std::function<void()> favorite;
    std::function<void()> playlist;
};

// Measures how high text in `style` stands, in dp, in the text face over the window's fonts.
class LetteringMeasure {
  public:
    LetteringMeasure(ui::text::TextMeasurer& measurer, const design::theme::OrvelTextFace& face,
                     ui::unit::Density density)
        : measurer_(measurer), face_(face), density_(density) {}

    Lettering operator()(const TextStyle& style) const {
        const Dp first = height("A", style);
        return {style, first, height("A\nA", style) - first};
    }

  private:
    Dp height(std::string_view text, const TextStyle& style) const {
        ui::text::TextLayoutInput input;
        input.text = face_.styled(text, style);
        const float spToPx = density_.toPx(ui::unit::Sp{1.f}).value;
        for (ui::text::SpanRange& span : input.text.spans) {
            if (span.style.fontSize)
                *span.style.fontSize *= spToPx;
        }
        input.style.fontFamily = style.fontFamily;
        input.style.fontSize = density_.toPx(style.fontSize).value;
        if (style.lineHeight)
            input.style.lineHeight = density_.toPx(*style.lineHeight).value;
        return density_.toDp(measurer_.measure(input)->height);
    }

    ui::text::TextMeasurer& measurer_;
    const design::theme::OrvelTextFace& face_;
    ui::unit::Density density_;
};

// KEY_SEEK_MS as a fraction of the track; none without a known length.
float keySeekStep(const PlayerUiState& state) {
    if (!state.durationMs || *state.durationMs <= 0)
        return 0.f;
    return static_cast<float>(KEY_SEEK_MS) / static_cast<float>(*state.durationMs);
}

}  // namespace

TextStyle larger(const TextStyle& style) {
    TextStyle bigger = style;
    bigger.fontSize = ui::unit::Sp{style.fontSize.value + 2.f};
    if (style.lineHeight)
        bigger.lineHeight = ui::unit::Sp{style.lineHeight->value + 2.f};
    return bigger;
}

TrackWords TrackWindowSizes::wordsFor(std::optional<Dp> minHeight, bool hasArtist, bool hasYear) const {
    if (!minHeight)
        return {&compact, 2, 2, hasArtist ? 1 : 0, hasYear};
    const float available = (*minHeight - chrome - FIT_SLACK).value;
    const float roomyNeed =
        (roomy.title.lines(2) + roomy.album.lines(2) + roomy.artist.lines(1) + roomy.year.lines(1)).value;
    const WordSizes& words = available < roomyNeed ? compact : roomy;
    float remaining = available - words.title.firstLine.value - words.album.firstLine.value;
    bool fits = true;
    const auto take = [&](Dp height) {
        if (!fits)
            return false;
        if (height.value > remaining) {
            fits = false;
            return false;
        }
        remaining -= height.value;
        return true;
    };
    const bool artist1 = hasArtist && take(words.artist.firstLine);
    const bool year = hasYear && take(words.year.firstLine);
    const bool title2 = take(words.title.nextLine);
    const bool album2 = take(words.album.nextLine);
    const bool artist2 = artist1 && take(words.artist.nextLine);
    const bool title3 = title2 && take(words.title.nextLine);
    return {&words, 1 + title2 + title3, 1 + album2, artist1 + artist2, year};
}

TrackWindowSizes rememberTrackWindowSizes(const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const auto typography = OrvelTheme::typography();
    const auto face = OrvelTheme::textFace();
    const auto frame = OrvelTheme::frameStyle();
    const ui::unit::Density density = ui::layout::LocalDensity.current();
    ui::text::TextMeasurer* measurer = &ui::foundation::LocalTextServices.current()->measurer();
    return ui::runtime::remember(ui::runtime::Keys(typography, face, frame, density, measurer), [&] {
        const LetteringMeasure lettering(*measurer, face, density);
        TrackWindowSizes sizes;
        sizes.compact = {lettering(larger(typography.heading)), lettering(larger(typography.body)),
                         lettering(typography.caption), lettering(larger(typography.caption))};
        sizes.roomy = {lettering(larger(typography.title)), lettering(larger(typography.heading)),
                       lettering(typography.body), lettering(larger(typography.label))};
        sizes.chrome = 2.f * (frame.thickness() + frame.contentPadding) + SEEK_INSET_WITH_TRACK + ROW_ACTIONS_HEIGHT +
                       lettering(typography.caption).firstLine;
        return sizes;
    });
}

void TrackWindow(const PlayerUiState& state, const PlayerIntentSink& sink, const Modifier& modifier,
                 const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const TrackWindowSizes sizes = rememberTrackWindowSizes();
        const TrackActions& actions = ui::runtime::remember(ui::runtime::Keys(sink), [&] {
            return TrackActions{[sink](float fraction) { (*sink)(intent::SeekTo{fraction}); },
                                [sink] { (*sink)(intent::ToggleFavorite{}); },
                                [sink] { (*sink)(intent::TogglePlaylist{}); }};
        });
        ui::layout::BoxWithConstraints(
            modifier.fillMaxWidth(), {}, [&](const ui::layout::BoxWithConstraintsScope& box) {
                const Dp minHeight = box.constraints.minHeight > 0 ? box.minHeight : 0_dp;
                const bool filling = minHeight.value > 0.f;
                const TrackWords fit = sizes.wordsFor(filling ? std::optional(minHeight) : std::nullopt,
                                                      state.artist.has_value(), state.year.has_value());
                const auto typography = OrvelTheme::typography();
                const Modifier window =
                    Modifier()
                        .fillMaxWidth()
                        .sizeIn(Dp{Dp::UNSPECIFIED}, minHeight, Dp{Dp::UNSPECIFIED}, Dp{Dp::UNSPECIFIED})
                        .testTag("now-playing-track");
                component::OrvelWindow(window, {}, [&] {
                    // The window's own colours: a painted frame has a palette of its own.
                    const auto colors = OrvelTheme::colors();
                    if (state.hasTrack) {
                        component::OrvelText(state.title, {},
                                             {.style = fit.words->title.style, .maxLines = fit.titleLines});
                        if (state.album)
                            component::OrvelText(
                                *state.album, {},
                                {.style = fit.words->album.style, .color = colors.textDim, .maxLines = fit.albumLines});
                        if (fit.artistLines >= 1 && state.artist)
                            component::OrvelText(*state.artist, {},
                                                 {.style = fit.words->artist.style,
                                                  .color = colors.textDim,
                                                  .maxLines = fit.artistLines});
                        if (fit.showYear && state.year)
                            component::OrvelText(
                                std::to_string(*state.year), {},
                                {.style = fit.words->year.style, .color = colors.textDim, .maxLines = 1});
                    } else {
                        component::OrvelText(ui::foundation::stringResource(Res::string::nothing_playing()), {},
                                             {.color = colors.textDim});
                    }
                    if (state.error) {
                        ui::layout::Spacer(Modifier().height(ERROR_GAP));
                        component::OrvelText(failureText(*state.error), {},
                                             {.style = typography.caption, .color = colors.accent, .maxLines = 3});
                    }
                    if (filling)
                        ui::layout::Spacer(Modifier().weight(1.f));
                    const float fraction = playedFraction(state);
                    // The heart and the plus stand over the seek bar's top inset, drawn after it and so hit before
                    // it where their touch boxes reach into the bar; the keyboard reaches them first, as they are
                    // read.
                    ui::layout::Box(
                        Modifier().fillMaxWidth(), {.contentAlignment = ui::layout::Alignment::TOP_START}, [&] {
                            component::OrvelSeekBar(
                                fraction, actions.seek,
                                Modifier().padding(0_dp,
                                                   state.hasTrack ? SEEK_INSET_WITH_TRACK : SEEK_INSET_WITHOUT_TRACK,
                                                   0_dp, 0_dp),
                                state.canSeek, keySeekStep(state));
                            if (state.hasTrack)
                                component::OrvelRowActions(state.isFavorite, actions.favorite,
                                                           state.inPlaylist ? component::OrvelPlaylistAction::TAKE_OUT
                                                                            : component::OrvelPlaylistAction::ADD,
                                                           actions.playlist,
                                                           Modifier()
                                                               .offset(-ROW_ACTIONS_SHIFT, 0_dp)
                                                               .then(ui::input::focusTraversalIndex(-1)));
                        });
                    const std::string time =
                        state.isBuffering ? ui::foundation::stringResource(Res::string::loading_track())
                                          : ui::foundation::stringResource(
                                                Res::string::position_of_duration(),
                                                design::format::formatPlaybackTime(state.positionMs),
                                                state.durationMs ? design::format::formatPlaybackTime(*state.durationMs)
                                                                 : std::string("-:--"));
                    component::OrvelText(time, {}, {.style = typography.caption, .color = colors.textDim});
                });
            });
    });
}

}  // namespace orv::feature::player
