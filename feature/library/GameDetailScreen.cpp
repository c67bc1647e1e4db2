#include "feature/library/GameDetailScreen.hpp"

#include <algorithm>
#include <cmath>

#include "design/component/OrvelArtwork.hpp"
#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/component/OrvelRowActions.hpp"
#include "design/component/OrvelSpinner.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelTrackRow.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/layout/OrvelBreakpoints.hpp"
#include "design/layout/OrvelTwoPane.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/library/LibraryRoutes.hpp"
#include "feature/library/Res.hpp"
#include "feature/library/SystemNames.hpp"
#include "feature/library/TitleBar.hpp"
#include "feature/library/detail/RouteEffects.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/BoxWithConstraints.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/AfterTheFirstFrame.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"

namespace orv::feature::library {

namespace component = design::component;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using ui::unit::Dp;
using namespace ui::unit::literals;

namespace {

constexpr Dp Gap = 12_dp;
constexpr float FactsShare = 0.42f;
constexpr Dp FactsMaxWidth = 360_dp;
constexpr Dp ArtworkHeight = 150_dp;

// The handlers of one intent callback; made once per screen position and always calling the latest callback.
struct Handlers {
    std::shared_ptr<std::function<void(const GameDetailIntent&)>> send =
        std::make_shared<std::function<void(const GameDetailIntent&)>>();
    std::function<void()> back = [send = send] { (*send)(GameDetailIntent::Back{}); };
    std::function<void()> playAll = [send = send] { (*send)(GameDetailIntent::PlayAll{}); };
    std::function<void()> toggleFavorite = [send = send] { (*send)(GameDetailIntent::ToggleGameFavorite{}); };
    std::function<void()> togglePlaylist = [send = send] { (*send)(GameDetailIntent::ToggleGameInPlaylist{}); };
    std::function<void(const std::string&)> playTrack = [send = send](const std::string& id) {
        (*send)(GameDetailIntent::PlayTrack{id});
    };
    std::function<void(const std::string&)> toggleTrackFavorite = [send = send](const std::string& id) {
        (*send)(GameDetailIntent::ToggleTrackFavorite{id});
    };
    std::function<void(const std::string&)> toggleTrackInPlaylist = [send = send](const std::string& id) {
        (*send)(GameDetailIntent::ToggleTrackInPlaylist{id});
    };
};

// The widest of the labels as drawn in the label style through the current text face, in dp.
Dp widestLabel(const std::vector<std::string>& labels) {
    const auto services = ui::foundation::LocalTextServices.current();
    const ui::unit::Density density = ui::layout::LocalDensity.current();
    const ui::foundation::TextStyle style = OrvelTheme::typography().label;
    const auto face = OrvelTheme::textFace();
    const float spToPx = density.toPx(ui::unit::Sp{1.f}).value;
    int widest = 0;
    for (const std::string& label : labels) {
        ui::text::TextLayoutInput input;
        input.text = face.styled(label, style);
        for (ui::text::SpanRange& span : input.text.spans) {
            if (span.style.fontSize)
                *span.style.fontSize *= spToPx;
        }
        input.style.fontFamily = style.fontFamily;
        input.style.fontSize = density.toPx(style.fontSize).value;
        if (style.lineHeight)
            input.style.lineHeight = density.toPx(*style.lineHeight).value;
        input.maxLines = 1;
        input.softWrap = false;
        widest = std::max(widest, services->measurer().measure(input)->width);
    }
    return density.toDp(widest);
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? separator : "") + parts[i];
    return text;
}

void TracksWindow(const Modifier& modifier, const ui::layout::Content& content) {
    component::OrvelWindow(modifier, {.title = stringResource(Res::string::game_tracks_title())}, content);
}

void TrackRow(const TrackListItem& track, const Handlers& handlers) {
    const std::string name = component::trackTitle(track.title, track.position);
    const std::string title = stringResource(Res::string::track_numbered(), trackNumber(track.position), name);
    component::OrvelListItem(
        title, [play = handlers.playTrack, id = track.id] { play(id); }, {},
        {.trailingText = trackDetailText(track), .selected = track.isCurrent, .trailing = [&] {
             component::OrvelRowActions(
                 track.isFavorite, [toggle = handlers.toggleTrackFavorite, id = track.id] { toggle(id); },
                 track.inPlaylist ? component::OrvelPlaylistAction::TAKE_OUT : component::OrvelPlaylistAction::ADD,
                 [toggle = handlers.toggleTrackInPlaylist, id = track.id] { toggle(id); });
         }});
}

void StatusLayout(const GameDetailState& state, const Handlers& handlers) {
    ui::layout::Column(Modifier().fillMaxSize(), {.verticalArrangement = ui::layout::Arrangement::spacedBy(Gap)}, [&] {
        TitleBar(state.game ? state.game->title : "", handlers.back);
        if (state.isLoading) {
            component::OrvelLoading(stringResource(Res::string::library_loading()));
        } else {
            component::OrvelText(stringResource(Res::string::game_not_found()), {},
                                 {.color = OrvelTheme::colors().textDim});
        }
    });
}

bool everyTrackInPlaylist(const std::vector<TrackListItem>& tracks) {
    return !tracks.empty() && std::all_of(tracks.begin(), tracks.end(), [](const auto& t) { return t.inPlaylist; });
}

// The one pane's lazy items before the tracks window.
constexpr int ItemsAboveTheTracks = 3;

// How many track rows the tracks window composes: all of them from the frame after the first, and before that
// those that can be on the first screen (each row is at least a touch target high), unless the list came back
// scrolled into the tracks.
std::size_t rowsComposed(std::size_t rows, Dp viewportHeight, int firstVisibleItem) {
    if (ui::runtime::afterTheFirstFrame() || firstVisibleItem >= ItemsAboveTheTracks ||
        !std::isfinite(viewportHeight.value))
        return rows;
    const auto onAScreen = static_cast<std::size_t>(std::ceil(viewportHeight.value / component::MinTouchSize.value));
    return std::min(rows, onAScreen + 1);
}

void OnePane(const GameDetailState& state, const Handlers& handlers, const std::function<void()>& gameActions,
             Dp viewportHeight) {
    const ui::lazy::LazyListState position = ui::lazy::rememberLazyListState();
    // Where the list was restored to matters only for the first composition: read once, not followed.
    const int firstVisibleItem = ui::runtime::remember([&] { return position.firstVisibleItemIndex(); });
    ui::lazy::LazyColumn(
        Modifier().fillMaxSize(), {.state = position, .spacing = Gap}, [&](ui::lazy::LazyListScope& list) {
            list.item([&](const ui::lazy::LazyItemScope&) { TitleBar(state.game->title, handlers.back, gameActions); },
                      ui::runtime::AnyKey::of("title"));
            list.item([&](const ui::lazy::LazyItemScope&) { GameArtwork(state.game->artwork); },
                      ui::runtime::AnyKey::of("artwork"));
            list.item(
                [&](const ui::lazy::LazyItemScope&) { GameInfo(*state.game, !state.tracks.empty(), handlers.playAll); },
                ui::runtime::AnyKey::of("info"));
            list.item(
                [&](const ui::lazy::LazyItemScope&) {
                    TracksWindow(Modifier().fillMaxWidth().testTag("tracks"), [&] {
                        const std::size_t rows = rowsComposed(state.tracks.size(), viewportHeight, firstVisibleItem);
                        for (std::size_t i = 0; i < rows; ++i) {
                            const TrackListItem& track = state.tracks[i];
                            ui::runtime::key(track.id, [&] { TrackRow(track, handlers); });
                        }
                    });
                },
                ui::runtime::AnyKey::of("tracks"));
        });
}

void TwoPanes(const GameDetailState& state, const Handlers& handlers, const std::function<void()>& gameActions) {
    const ui::scroll::ScrollState facts = ui::scroll::rememberScrollState();
    design::layout::OrvelTwoPane(
        [&] {
            ui::layout::Column(Modifier().fillMaxSize().then(ui::scroll::verticalScroll(facts)).testTag("facts"),
                               {.verticalArrangement = ui::layout::Arrangement::spacedBy(Gap)}, [&] {
                                   TitleBar(state.game->title, handlers.back, gameActions);
                                   GameArtwork(state.game->artwork);
                                   GameInfo(*state.game, !state.tracks.empty(), handlers.playAll);
                               });
        },
        [&] {
            TracksWindow(Modifier().fillMaxSize().testTag("tracks"), [&] {
                ui::lazy::LazyColumn(Modifier().fillMaxSize(), {}, [&](ui::lazy::LazyListScope& list) {
                    list.items(
                        static_cast<int>(state.tracks.size()),
                        [&tracks = state.tracks](int i) { return ui::runtime::AnyKey::of(tracks[i].id); }, {},
                        [&](const ui::lazy::LazyItemScope&, int i) { TrackRow(state.tracks[i], handlers); });
                });
            });
        },
        Modifier().fillMaxSize(),
        {.gap = Gap, .firstPaneWidth = [](Dp width) { return std::min(width * FactsShare, FactsMaxWidth); }});
}

}  // namespace

std::string trackNumber(std::int32_t position) {
    std::string digits = std::to_string(position);
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return digits;
}

std::optional<std::string> trackDetailText(const TrackListItem& track) {
    std::vector<std::string> parts;
    if (track.exclusiveRegion) {
        switch (*track.exclusiveRegion) {
            case core::model::Region::NTSC_U:
                parts.push_back("US");
                break;
            case core::model::Region::NTSC_J:
                parts.push_back("JP");
                break;
            case core::model::Region::PAL:
                parts.push_back("EU");
                break;
        }
    }
    if (const std::optional<std::string> length = design::component::trackLengthText(track.lengthMs, track.fadeMs))
        parts.push_back(*length);
    if (parts.empty())
        return std::nullopt;
    return joined(parts, " · ");
}

void GameArtwork(const std::optional<std::string>& artwork, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    component::OrvelPanel(Modifier().fillMaxWidth().testTag("artwork"),
                          ui::layout::PaddingValues{1_dp, 1_dp, 1_dp, 1_dp},
                          [&] { component::OrvelArtwork(artwork, Modifier().fillMaxWidth().height(ArtworkHeight)); });
}

void InfoRow(const std::string& label, const std::string& value, Dp labelWidth, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const ui::foundation::TextStyle style = OrvelTheme::typography().label;
    ui::layout::Row(Modifier().fillMaxWidth(), {.horizontalArrangement = ui::layout::Arrangement::spacedBy(Gap)}, [&] {
        component::OrvelText(label, Modifier().width(labelWidth),
                             {.style = style, .color = OrvelTheme::colors().textDim, .maxLines = 1});
        component::OrvelText(value, Modifier().weight(1.f), {.style = style, .maxLines = 3});
    });
}

void GameInfo(const GameHeader& header, bool hasTracks, std::function<void()> onPlayAll,
              const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back(stringResource(Res::string::label_system()), systemName(header.system));
    if (header.releaseYear)
        rows.emplace_back(stringResource(Res::string::label_released()), std::to_string(*header.releaseYear));
    if (header.publisher)
        rows.emplace_back(stringResource(Res::string::label_publisher()), *header.publisher);
    if (header.developer)
        rows.emplace_back(stringResource(Res::string::label_developer()), *header.developer);
    if (!header.composers.empty())
        rows.emplace_back(stringResource(Res::string::label_composer()), joined(header.composers, ", "));
    if (!header.alternateTitles.empty())
        rows.emplace_back(stringResource(Res::string::label_other_titles()), joined(header.alternateTitles, " / "));
    std::vector<std::string> labels;
    for (const auto& row : rows)
        labels.push_back(row.first);
    const Dp labelWidth = widestLabel(labels);

    component::OrvelWindow(Modifier().fillMaxWidth().testTag("info"),
                           {.title = stringResource(Res::string::game_info_title())}, [&] {
                               for (const auto& [label, value] : rows)
                                   InfoRow(label, value, labelWidth);
                               ui::layout::Spacer(Modifier().height(8_dp));
                               component::OrvelButton(stringResource(Res::string::game_play_all()), onPlayAll, {},
                                                      {.enabled = hasTracks, .icon = &component::PixelIcons::Play()});
                           });
}

void GameDetailScreen(const GameDetailState& state, std::function<void(const GameDetailIntent&)> onIntent,
                      const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const Handlers& handlers = ui::runtime::remember([] { return Handlers{}; });
    *handlers.send = std::move(onIntent);
    const component::OrvelPlaylistAction gameAction = everyTrackInPlaylist(state.tracks)
                                                          ? component::OrvelPlaylistAction::TAKE_OUT
                                                          : component::OrvelPlaylistAction::ADD;
    const std::function<void()> gameActions = [&] {
        component::OrvelRowActions(state.isFavorite, handlers.toggleFavorite, gameAction, handlers.togglePlaylist);
    };
    ui::layout::BoxWithConstraints(modifier.fillMaxSize(), {}, [&](const ui::layout::BoxWithConstraintsScope& box) {
        if (state.isLoading || !state.game) {
            StatusLayout(state, handlers);
        } else if (!(box.maxWidth < design::layout::OrvelBreakpoints::mediumMinWidth)) {
            TwoPanes(state, handlers, gameActions);
        } else {
            OnePane(state, handlers, gameActions, box.maxHeight);
        }
    });
}

void GameDetailRoute(std::shared_ptr<GameDetailViewModel> viewModel, std::function<void()> onBack,
                     const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const auto state = ui::lifecycle::collectAsState(viewModel->state());
    detail::CollectEffects<GameDetailEffect>(viewModel.get(), viewModel->effects(),
                                             [onBack = std::move(onBack)](const GameDetailEffect&) {
                                                 if (onBack)
                                                     onBack();
                                             });
    GameDetailScreen(state.value(), detail::boundOnIntent<GameDetailIntent>(viewModel), modifier);
}

}  // namespace orv::feature::library
