#include "feature/library/TracksScreen.hpp"

#include <algorithm>

#include "design/component/OrvelSegments.hpp"
#include "feature/library/ConsoleFilter.hpp"
#include "feature/library/IndexLetter.hpp"
#include "feature/library/Res.hpp"
#include "feature/library/TrackRow.hpp"
#include "feature/library/detail/RouteEffects.hpp"
#include "platform/text/Trim.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/Focus.hpp"
#include "ui/lazy/LazyListScope.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::library {

namespace component = design::component;
using ui::foundation::stringResource;
using ui::runtime::AnyKey;

namespace {

using OnIntent = std::function<void(const TracksIntent&)>;

// What the list's rows read while the list lays out, after the screen's call returned. Copying the state copies
// no row.
struct Rows {
    TracksState state;
    OnIntent onIntent;
    ui::input::FocusManager* focus = nullptr;
};

const ui::resources::TextResource& trackArrangementResource(TrackArrangement arrangement) {
    return arrangement == TrackArrangement::GAME ? Res::string::arrange_game() : Res::string::arrange_title();
}

void addRows(ui::lazy::LazyListScope& list, const std::shared_ptr<const Rows>& rows) {
    const TracksState& state = rows->state;
    if (state.consoles.size() >= 2) {
        list.item(
            [rows](const ui::lazy::LazyItemScope&) {
                ConsoleFilter(rows->state.consoles, rows->state.console,
                              [onIntent = rows->onIntent](std::optional<core::model::Console> console) {
                                  onIntent(TracksIntent::FilterByConsole{console});
                              });
            },
            AnyKey::of("consoles"), contentTypeOf(ListItemType::CONSOLES));
    }
    list.item(
        [rows](const ui::lazy::LazyItemScope&) {
            std::vector<std::string> labels;
            for (TrackArrangement arrangement : TRACK_ARRANGEMENTS)
                labels.push_back(stringResource(trackArrangementResource(arrangement)));
            const auto at = std::find(TRACK_ARRANGEMENTS.begin(), TRACK_ARRANGEMENTS.end(), rows->state.arrangement);
            component::OrvelSegments(
                labels, static_cast<int>(at - TRACK_ARRANGEMENTS.begin()), [onIntent = rows->onIntent](int index) {
                    if (index >= 0 && index < static_cast<int>(TRACK_ARRANGEMENTS.size()))
                        onIntent(TracksIntent::Arrange{TRACK_ARRANGEMENTS[static_cast<std::size_t>(index)]});
                });
        },
        AnyKey::of("arrangement"), contentTypeOf(ListItemType::ARRANGEMENT));
    if (!state.isLoading && state.tracks.empty() && !platform::text::isBlank(state.query))
        nothingFound(list, state.query);
    list.items(
        static_cast<int>(state.tracks.size()),
        [rows](int i) { return AnyKey::of("track:" + rows->state.tracks[static_cast<std::size_t>(i)].id); },
        [](int) { return contentTypeOf(ListItemType::TRACK); },
        [rows](const ui::lazy::LazyItemScope&, int i) {
            const TrackRowItem& track = rows->state.tracks[static_cast<std::size_t>(i)];
            const OnIntent& onIntent = rows->onIntent;
            TrackRow(
                track,
                [onIntent, focus = rows->focus, id = track.id] {
                    if (focus)
                        focus->clearFocus();
                    onIntent(TracksIntent::PlayTrack{id});
                },
                [onIntent, id = track.id] { onIntent(TracksIntent::ToggleFavorite{id}); },
                [onIntent, id = track.id] { onIntent(TracksIntent::TogglePlaylist{id}); });
        });
}

}  // namespace

RowLabel trackLabels(RowList<TrackRowItem> tracks, TrackArrangement arrangement, int firstRow) {
    return [tracks = std::move(tracks), arrangement, firstRow](int position) -> std::optional<std::string> {
        const int r = std::max(position - firstRow, 0);
        if (r >= static_cast<int>(tracks.size()))
            return std::nullopt;
        const TrackRowItem& track = tracks[static_cast<std::size_t>(r)];
        if (arrangement == TrackArrangement::TITLE && track.title)
            return indexLetter(*track.title);
        return indexLetter(track.gameTitle);
    };
}

void TracksScreen(const TracksState& state, std::function<void(const TracksIntent&)> onIntent,
                  const ui::layout::Modifier& modifier, bool pinnedSearch, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const int firstRow = state.consoles.size() >= 2 ? 2 : 1;
    // Rebuilt only for another list or arrangement: the scroller asks it on every step of a drag.
    struct Labels {
        RowList<TrackRowItem> tracks;
        TrackArrangement arrangement = TrackArrangement::TITLE;
        int firstRow = 0;
        RowLabel label;
    };
    auto& labels = ui::runtime::remember([] { return std::make_shared<Labels>(); });
    if (!labels->label || !(labels->tracks == state.tracks) || labels->arrangement != state.arrangement ||
        labels->firstRow != firstRow) {
        *labels =
            Labels{state.tracks, state.arrangement, firstRow, trackLabels(state.tracks, state.arrangement, firstRow)};
    }
    const bool empty = !state.isLoading && state.tracks.empty() && platform::text::isBlank(state.query);
    ListSearch search{state.query, stringResource(Res::string::tracks_search_placeholder()),
                      [onIntent](const std::string& text) { onIntent(TracksIntent::QueryChanged{text}); },
                      pinnedSearch};
    auto rows = std::make_shared<const Rows>(Rows{state, std::move(onIntent), ui::input::LocalFocusManager.current()});
    ListWindow(stringResource(Res::string::tracks_title()), {.isLoading = state.isLoading, .isEmpty = empty},
               labels->label, modifier, std::move(search),
               [rows](ui::lazy::LazyListScope& list) { addRows(list, rows); });
}

void TracksRoute(std::shared_ptr<TracksViewModel> viewModel, const ui::layout::Modifier& modifier, bool pinnedSearch,
                 const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const auto state = ui::lifecycle::collectAsState(viewModel->state());
    TracksScreen(state.value(), detail::boundOnIntent<TracksIntent>(viewModel), modifier, pinnedSearch);
}

}  // namespace orv::feature::library
