#include "feature/favorites/FavoritesScreen.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "design/component/OrvelArtwork.hpp"
#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/component/OrvelRowActions.hpp"
#include "design/component/OrvelSpinner.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelTrackRow.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/format/PlaybackTime.hpp"
#include "design/layout/FillingColumn.hpp"
#include "design/layout/OrvelTwoPane.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/favorites/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/BoxWithConstraints.hpp"
#include "ui/layout/LayoutId.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::feature::favorites {

namespace component = design::component;
using component::OrvelPlaylistAction;
using ui::foundation::pluralStringResource;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using ui::runtime::MutableState;
using namespace ui::unit::literals;

namespace {

using Sink = std::function<void(const FavoritesIntent&)>;
// The ids toggled on this screen, in the order they were first toggled: saved as that list of ids.
using KeptIds = MutableState<std::vector<std::string>>;

constexpr const char* SEPARATOR = " · ";

void keep(const KeptIds& kept, const std::string& id) {
    if (std::find(kept.value().begin(), kept.value().end(), id) != kept.value().end())
        return;
    std::vector<std::string> more = kept.value();
    more.push_back(id);
    kept.setValue(std::move(more));
}

// The rows that are favourites or were toggled here.
template <typename Row>
std::vector<Row> shownRows(const std::vector<Row>& rows, const std::vector<std::string>& kept) {
    const std::unordered_set<std::string> keptIds(kept.begin(), kept.end());
    std::vector<Row> shown;
    shown.reserve(rows.size());
    for (const Row& row : rows) {
        if (row.isFavorite || keptIds.contains(row.id))
            shown.push_back(row);
    }
    return shown;
}

OrvelPlaylistAction playlistActionOf(bool inPlaylist) {
    return inPlaylist ? OrvelPlaylistAction::TAKE_OUT : OrvelPlaylistAction::ADD;
}

void RowArtwork(const std::optional<std::string>& artwork) {
    component::OrvelArtwork(
        artwork, Modifier().size(component::ArtworkThumbnailSize::width, component::ArtworkThumbnailSize::height));
}

void Message(const std::string& text, const Modifier& modifier) {
    component::OrvelWindow(modifier.fillMaxWidth(), {}, [&] {
        component::OrvelText(text, {}, {.color = design::theme::OrvelTheme::colors().textDim});
    });
}

// The window that reaches down to the foot of its column, however few rows it holds.
Modifier lastWindow() {
    return Modifier().then(ui::layout::layoutId(design::layout::Fills{}));
}

void GamesWindow(const FavoritesState& state, const Sink& onIntent, const Modifier& modifier) {
    component::OrvelWindow(
        modifier.fillMaxWidth().testTag("favorite-games"),
        {.title = stringResource(Res::string::favorite_games_title())}, [&] {
            for (const FavoriteGameItem& row : state.games) {
                ui::runtime::key(row.id, [&] {
                    // An equal row keeps what it composed when the list composes again.
                    ui::runtime::skippableGroup(ui::runtime::Site::current(), ui::runtime::Keys(row), [row, onIntent] {
                        const std::string count = pluralStringResource(Res::plurals::track_count(), row.trackCount,
                                                                       static_cast<std::int64_t>(row.trackCount));
                        const std::string tail = row.publisher ? SEPARATOR + count : count;
                        component::OrvelListItem(
                            row.title, [onIntent, id = row.id] { onIntent(OpenGame{id}); }, {},
                            {.subtitle = row.publisher,
                             .leading = [artwork = row.artwork] { RowArtwork(artwork); },
                             .trailing =
                                 [onIntent, row] {
                                     component::OrvelRowActions(
                                         row.isFavorite, [onIntent, id = row.id] { onIntent(ToggleGame{id}); },
                                         playlistActionOf(row.inPlaylist),
                                         [onIntent, id = row.id] { onIntent(ToggleGameInPlaylist{id}); });
                                 },
                             .subtitleSuffix = tail,
                             .reserveCursor = false});
                    });
                });
            }
        });
}

void TracksWindow(const FavoritesState& state, const Sink& onIntent, const Modifier& modifier) {
    const bool anyFavorite = std::any_of(state.tracks.begin(), state.tracks.end(),
                                         [](const FavoriteTrackItem& row) { return row.isFavorite; });
    component::OrvelWindow(
        modifier.fillMaxWidth().testTag("favorite-tracks"),
        {.title = stringResource(Res::string::favorite_tracks_title())}, [&] {
            component::OrvelButton(stringResource(Res::string::favorites_play_all()),
                                   [onIntent] { onIntent(PlayAllTracks{}); }, {},
                                   {.enabled = anyFavorite, .icon = &component::PixelIcons::Play()});
            ui::layout::Spacer(Modifier().height(4_dp));
            for (const FavoriteTrackItem& row : state.tracks) {
                ui::runtime::key(row.id, [&] {
                    // An equal row keeps what it composed when the list composes again.
                    ui::runtime::skippableGroup(ui::runtime::Site::current(), ui::runtime::Keys(row), [row, onIntent] {
                        component::OrvelTrackRow(
                            playback::api::faceOf(row), [onIntent, id = row.id] { onIntent(PlayTrack{id}); }, {},
                            {.trailing = [onIntent, row] {
                                component::OrvelRowActions(
                                    row.isFavorite, [onIntent, id = row.id] { onIntent(ToggleTrack{id}); },
                                    playlistActionOf(row.inPlaylist),
                                    [onIntent, id = row.id] { onIntent(ToggleTrackInPlaylist{id}); });
                            }});
                    });
                });
            }
        });
}

}  // namespace

void FavoritesScreen(const FavoritesState& state, std::function<void(const FavoritesIntent&)> onIntent,
                     const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        KeptIds keptGames = ui::runtime::rememberSaveable([] { return KeptIds(); });
        KeptIds keptTracks = ui::runtime::rememberSaveable([] { return KeptIds(); });
        const FavoritesState& shown =
            ui::runtime::remember(ui::runtime::Keys(state, keptGames.value(), keptTracks.value()), [&] {
                return FavoritesState{.isLoading = state.isLoading,
                                      .games = shownRows(state.games, keptGames.value()),
                                      .tracks = shownRows(state.tracks, keptTracks.value())};
            });
        MutableState<Sink> latest = ui::runtime::rememberUpdatedState(Sink(std::move(onIntent)));
        const Sink& sink = ui::runtime::remember(ui::runtime::Keys(keptGames, keptTracks), [&] {
            return Sink([latest, keptGames, keptTracks](const FavoritesIntent& intent) {
                if (const auto* toggle = std::get_if<ToggleGame>(&intent))
                    keep(keptGames, toggle->gameId);
                if (const auto* toggle = std::get_if<ToggleTrack>(&intent))
                    keep(keptTracks, toggle->trackId);
                latest.value()(intent);
            });
        });

        if (shown.isLoading) {
            component::OrvelWindow(modifier.fillMaxSize(), {},
                                   [&] { component::OrvelLoading(stringResource(Res::string::favorites_loading())); });
            return;
        }
        if (shown.games.empty() && shown.tracks.empty()) {
            Message(stringResource(Res::string::favorites_empty()), modifier);
            return;
        }
        ui::layout::BoxWithConstraints(modifier.fillMaxSize(), {}, [&](const ui::layout::BoxWithConstraintsScope& box) {
            // Each column scrolls, and its last window reaches the column's foot as the other tabs' lists do.
            const auto noFooter = [] {};
            if (box.maxWidth >= TwoPaneMinWidth && !shown.games.empty() && !shown.tracks.empty()) {
                design::layout::OrvelTwoPane(
                    [&] {
                        design::layout::FillingColumn(Modifier().fillMaxSize(), noFooter,
                                                      [&] { GamesWindow(shown, sink, lastWindow()); });
                    },
                    [&] {
                        design::layout::FillingColumn(Modifier().fillMaxSize(), noFooter,
                                                      [&] { TracksWindow(shown, sink, lastWindow()); });
                    },
                    {}, {.gap = WindowGap});
                return;
            }
            design::layout::FillingColumn(Modifier().fillMaxSize(), noFooter, [&] {
                if (!shown.games.empty())
                    GamesWindow(shown, sink, shown.tracks.empty() ? lastWindow() : Modifier());
                if (!shown.tracks.empty())
                    TracksWindow(shown, sink, lastWindow());
            });
        });
    });
}

void FavoritesRoute(const std::shared_ptr<FavoritesViewModel>& viewModel,
                    std::function<void(const std::string& gameId)> onOpenGame, const Modifier& modifier,
                    const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        MutableState<FavoritesState> state = ui::lifecycle::collectAsState(viewModel->state());
        using OpenGameCallback = std::function<void(const std::string&)>;
        MutableState<OpenGameCallback> latestOpenGame =
            ui::runtime::rememberUpdatedState(OpenGameCallback(std::move(onOpenGame)));
        ui::runtime::DisposableEffect(
            viewModel.get(), [viewModel, latestOpenGame, main = ui::runtime::currentComposer().mainDispatcher()](
                                 ui::runtime::DisposableEffectScope& scope) {
                auto subscription = std::make_shared<platform::concurrent::Subscription>(
                    viewModel->effects().collect(main, [latestOpenGame](const FavoritesEffect& effect) {
                        latestOpenGame.value()(std::get<NavigateToGame>(effect).gameId);
                    }));
                return scope.onDispose([subscription] { subscription->unsubscribe(); });
            });
        const Sink& onIntent = ui::runtime::remember(ui::runtime::Keys(viewModel.get()), [&] {
            return Sink([weak = std::weak_ptr<FavoritesViewModel>(viewModel)](const FavoritesIntent& intent) {
                if (auto model = weak.lock())
                    model->onIntent(intent);
            });
        });
        FavoritesScreen(state.value(), onIntent, modifier);
    });
}

}  // namespace orv::feature::favorites
