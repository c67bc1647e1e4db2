#include "feature/library/LibraryScreen.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "design/component/OrvelArtwork.hpp"
#include "design/component/OrvelFavoriteButton.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/component/OrvelSegments.hpp"
#include "design/component/OrvelText.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/library/ConsoleFilter.hpp"
#include "feature/library/IndexLetter.hpp"
#include "feature/library/LibraryRoutes.hpp"
#include "feature/library/Res.hpp"
#include "feature/library/SystemNames.hpp"
#include "feature/library/detail/RouteEffects.hpp"
#include "platform/text/Trim.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/Focus.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/semantics/GroupsAndProgress.hpp"

namespace orv::feature::library {

namespace component = design::component;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using ui::runtime::AnyKey;
using namespace ui::unit::literals;

namespace {

constexpr ui::unit::Dp ArtworkWidth = 48_dp;
constexpr ui::unit::Dp ArtworkHeight = 40_dp;

using OnIntent = std::function<void(const LibraryIntent&)>;

// What the list's rows read while the list lays out, after the screen's call returned.
struct Rows {
    LibraryState state;
    std::string unknownHeading;
    OnIntent onIntent;
    ui::input::FocusManager* focus = nullptr;
};

void addRows(ui::lazy::LazyListScope& list, const std::shared_ptr<const Rows>& rows) {
    const LibraryState& state = rows->state;
    if (state.consoles.size() >= 2) {
        list.item(
            [rows](const ui::lazy::LazyItemScope&) {
                ConsoleFilter(rows->state.consoles, rows->state.console,
                              [onIntent = rows->onIntent](std::optional<core::model::Console> console) {
                                  onIntent(LibraryIntent::FilterByConsole{console});
                              });
            },
            AnyKey::of("consoles"), contentTypeOf(ListItemType::CONSOLES));
    }
    list.item(
        [rows](const ui::lazy::LazyItemScope&) {
            std::vector<std::string> labels;
            for (LibraryArrangement arrangement : LIBRARY_ARRANGEMENTS)
                labels.push_back(arrangementLabel(arrangement));
            const auto at =
                std::find(LIBRARY_ARRANGEMENTS.begin(), LIBRARY_ARRANGEMENTS.end(), rows->state.arrangement);
            component::OrvelSegments(
                labels, static_cast<int>(at - LIBRARY_ARRANGEMENTS.begin()), [onIntent = rows->onIntent](int index) {
                    if (index >= 0 && index < static_cast<int>(LIBRARY_ARRANGEMENTS.size()))
                        onIntent(LibraryIntent::Arrange{LIBRARY_ARRANGEMENTS[static_cast<std::size_t>(index)]});
                });
        },
        AnyKey::of("arrangement"), contentTypeOf(ListItemType::ARRANGEMENT));
    if (!state.isLoading && state.sections.empty() && !platform::text::isBlank(state.query))
        nothingFound(list, state.query);

    const bool headings = state.arrangement != LibraryArrangement::TITLE;
    for (std::size_t i = 0; i < state.sections.size(); ++i) {
        if (headings) {
            list.item(
                [rows, i](const ui::lazy::LazyItemScope&) {
                    const auto& heading = rows->state.sections[i].heading;
                    SectionHeading(heading ? *heading : rows->unknownHeading);
                },
                AnyKey::of("heading:" + std::to_string(i)), contentTypeOf(ListItemType::HEADING));
        }
        list.items(
            static_cast<int>(state.sections[i].games.size()),
            [rows, i](int g) {
                return AnyKey::of("game:" +
                                  std::string(rows->state.sections[i].games.idAt(static_cast<std::size_t>(g))));
            },
            [](int) { return contentTypeOf(ListItemType::GAME); },
            [rows, i](const ui::lazy::LazyItemScope&, int g) {
                const GameListItem& game = rows->state.sections[i].games[static_cast<std::size_t>(g)];
                const OnIntent& onIntent = rows->onIntent;
                GameRow(
                    game, rows->state.arrangement,
                    [onIntent, focus = rows->focus, id = game.id] {
                        if (focus)
                            focus->clearFocus();
                        onIntent(LibraryIntent::OpenGame{id});
                    },
                    [onIntent, id = game.id] { onIntent(LibraryIntent::ToggleFavorite{id}); },
                    [onIntent, id = game.id] { onIntent(LibraryIntent::TogglePlaylist{id}); });
            });
    }
}

}  // namespace

void libraryRows(ui::lazy::LazyListScope& list, const LibraryState& state,
                 std::function<void(const LibraryIntent&)> onIntent, ui::input::FocusManager* focus,
                 std::string unknownHeading) {
    addRows(list, std::make_shared<const Rows>(Rows{state, std::move(unknownHeading), std::move(onIntent), focus}));
}

const ui::resources::TextResource& arrangementResource(LibraryArrangement arrangement) {
    switch (arrangement) {
        case LibraryArrangement::YEAR:
            return Res::string::arrange_year();
        case LibraryArrangement::PUBLISHER:
            return Res::string::arrange_publisher();
        case LibraryArrangement::DEVELOPER:
            return Res::string::arrange_developer();
        case LibraryArrangement::TITLE:
            break;
    }
    return Res::string::arrange_title();
}

std::string arrangementLabel(LibraryArrangement arrangement) {
    return stringResource(arrangementResource(arrangement));
}

RowLabel libraryLabels(const std::vector<GameSection>& sections, bool headings, int firstRow,
                       std::string unknownHeading) {
    if (sections.empty())
        return [](int) { return std::optional<std::string>(); };
    struct Index {
        std::vector<GameSection> sections;
        std::vector<int> starts;
        bool headings;
        std::string unknownHeading;
    };
    auto index = std::make_shared<Index>(Index{sections, {}, headings, std::move(unknownHeading)});
    int start = firstRow;
    for (const GameSection& section : sections) {
        index->starts.push_back(start);
        start += (headings ? 1 : 0) + static_cast<int>(section.games.size());
    }
    return [index](int position) -> std::optional<std::string> {
        const auto after = std::upper_bound(index->starts.begin(), index->starts.end(), position);
        const std::size_t k =
            after == index->starts.begin() ? 0 : static_cast<std::size_t>(after - index->starts.begin() - 1);
        const GameSection& section = index->sections[k];
        if (index->headings)
            return section.heading ? *section.heading : index->unknownHeading;
        const int offset = std::max(position - index->starts[k], 0);
        if (offset < static_cast<int>(section.games.size()))
            return indexLetter(section.games[static_cast<std::size_t>(offset)].title);
        return std::nullopt;
    };
}

std::function<void()> rowActions(bool isFavorite, std::function<void()> onToggleFavorite,
                                 std::function<void()> onTogglePlaylist,
                                 component::OrvelPlaylistAction playlistAction) {
    if (onToggleFavorite && onTogglePlaylist) {
        return [isFavorite, onToggleFavorite, onTogglePlaylist, playlistAction] {
            component::OrvelRowActions(isFavorite, onToggleFavorite, playlistAction, onTogglePlaylist);
        };
    }
    if (onToggleFavorite)
        return [isFavorite, onToggleFavorite] { component::OrvelFavoriteButton(isFavorite, onToggleFavorite); };
    return {};
}

void SectionHeading(const std::string& text, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    component::OrvelText(
        text, modifier.padding(4_dp, 12_dp, 0_dp, 4_dp).then(ui::semantics::heading()),
        {.style = OrvelTheme::typography().label, .color = OrvelTheme::colors().accent, .maxLines = 1});
}

void GameRow(const GameListItem& item, LibraryArrangement arrangement, std::function<void()> onClick,
             std::function<void()> onToggleFavorite, std::function<void()> onTogglePlaylist,
             const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const std::string firstText =
        arrangement == LibraryArrangement::PUBLISHER || !item.publisher ? systemName(item.system) : *item.publisher;
    const std::string suffix =
        " · " + ui::foundation::pluralStringResource(Res::plurals::track_count(), item.trackCount, item.trackCount);
    const bool reserveCursor = !onToggleFavorite || !onTogglePlaylist;
    component::OrvelListItem(
        item.title, std::move(onClick), {},
        {.subtitle = firstText,
         .leading = [&] { component::OrvelArtwork(item.artwork, Modifier().size(ArtworkWidth, ArtworkHeight)); },
         .trailing = rowActions(
             item.isFavorite, std::move(onToggleFavorite), std::move(onTogglePlaylist),
             item.inPlaylist ? component::OrvelPlaylistAction::TAKE_OUT : component::OrvelPlaylistAction::ADD),
         .subtitleSuffix = suffix,
         .reserveCursor = reserveCursor});
}

void LibraryScreen(const LibraryState& state, std::function<void(const LibraryIntent&)> onIntent,
                   const Modifier& modifier, bool pinnedSearch, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const std::string unknownHeading = stringResource(Res::string::group_unknown());
    const bool headings = state.arrangement != LibraryArrangement::TITLE;
    const int firstRow = state.consoles.size() >= 2 ? 2 : 1;
    // Rebuilt only when what it reads changes: the scroller asks it on every step of a drag.
    struct Labels {
        std::vector<GameSection> sections;
        bool headings = false;
        int firstRow = 0;
        std::string unknownHeading;
        RowLabel label;
    };
    auto& labels = ui::runtime::remember([] { return std::make_shared<Labels>(); });
    if (!labels->label || labels->sections != state.sections || labels->headings != headings ||
        labels->firstRow != firstRow || labels->unknownHeading != unknownHeading) {
        *labels = Labels{state.sections, headings, firstRow, unknownHeading,
                         libraryLabels(state.sections, headings, firstRow, unknownHeading)};
    }
    const bool empty = !state.isLoading && state.sections.empty() && platform::text::isBlank(state.query);
    ListSearch search{state.query, stringResource(Res::string::library_search_placeholder()),
                      [onIntent](const std::string& text) { onIntent(LibraryIntent::QueryChanged{text}); },
                      pinnedSearch};
    auto rows = std::make_shared<const Rows>(
        Rows{state, unknownHeading, std::move(onIntent), ui::input::LocalFocusManager.current()});
    ListWindow(stringResource(Res::string::library_title()),
               {.isLoading = state.isLoading, .isEmpty = empty, .cannotRead = state.cannotRead}, labels->label,
               modifier, std::move(search), [rows](ui::lazy::LazyListScope& list) { addRows(list, rows); });
}

void detail::CollectGameOpenings(const std::shared_ptr<LibraryViewModel>& viewModel,
                                 std::function<void(const std::string&)> onOpenGame, const ui::runtime::Site& site) {
    CollectEffects<LibraryEffect>(
        viewModel.get(), viewModel->effects(),
        [onOpenGame = std::move(onOpenGame)](const LibraryEffect& effect) {
            if (onOpenGame)
                onOpenGame(std::get<LibraryEffect::NavigateToGame>(effect.value).gameId);
        },
        site);
}

void LibraryRoute(std::shared_ptr<LibraryViewModel> viewModel, std::function<void(const std::string&)> onOpenGame,
                  const Modifier& modifier, bool pinnedSearch, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const auto state = ui::lifecycle::collectAsState(viewModel->state());
    detail::CollectGameOpenings(viewModel, std::move(onOpenGame));
    LibraryScreen(state.value(), detail::boundOnIntent<LibraryIntent>(viewModel), modifier, pinnedSearch);
}

}  // namespace orv::feature::library
