#include "feature/favorites/FavoritesViewModel.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/catalog/SearchText.hpp"
#include "core/model/TextForm.hpp"
#include "platform/concurrent/First.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/MapOn.hpp"
#include "platform/concurrent/StateIn.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "platform/lang/Overloaded.hpp"

namespace orv::feature::favorites {

namespace pc = platform::concurrent;
using core::model::Game;
using core::model::TrackListing;
using pc::Task;

std::ostream& operator<<(std::ostream& out, const Marks& marks) {
    const std::vector<std::string> games(marks.games.begin(), marks.games.end());
    const std::vector<std::string> tracks(marks.tracks.begin(), marks.tracks.end());
    core::model::RecordText(out, "Marks").field("games", games).field("tracks", tracks);
    return out;
}

namespace {

using IdSet = std::unordered_set<std::string_view>;

// The favourites in their order, then the marked ids that are no longer favourites; each id once.
std::vector<std::string_view> shownIds(const std::vector<std::string>& favorites, const std::set<std::string>& marked,
                                       IdSet& shown) {
    std::vector<std::string_view> ids;
    ids.reserve(favorites.size() + marked.size());
    for (const std::string& id : favorites) {
        if (shown.insert(id).second)
            ids.push_back(id);
    }
    for (const std::string& id : marked) {
        if (shown.insert(id).second)
            ids.push_back(id);
    }
    return ids;
}

std::string artworkOr(const std::optional<std::string>& artwork, const std::string& gameId) {
    return artwork ? *artwork : "emblem:" + gameId;
}

}  // namespace

FavoritesState assembleFavorites(const FavoritesInputs& in) {
    IdSet shownGames;
    IdSet shownTracks;
    const std::vector<std::string_view> gameIds = shownIds(in.favoriteGameIds, in.marks.games, shownGames);
    const std::vector<std::string_view> trackIds = shownIds(in.favoriteTrackIds, in.marks.tracks, shownTracks);
    const IdSet favoriteGames(in.favoriteGameIds.begin(), in.favoriteGameIds.end());
    const IdSet favoriteTracks(in.favoriteTrackIds.begin(), in.favoriteTrackIds.end());

    // One walk over the catalog's tracks finds the shown tracks and, with a playlist, the shown games that have a
    // track outside it.
    std::unordered_map<std::string_view, const TrackListing*> listings;
    IdSet gamesWithTracks;
    IdSet gamesWithTrackOutside;
    // The catalog lists a game's tracks together, so the game's answers are kept while its tracks follow; once a
    // game has a track outside the playlist its other tracks need no look-up.
    const bool playlistEmpty = in.playlistTrackIds.empty();
    std::optional<std::string_view> game;
    bool gameShown = false;
    bool gameHasTrackOutside = false;
    for (const TrackListing& listing : in.listings) {
        if (shownTracks.contains(listing.track.id))
            listings.emplace(listing.track.id, &listing);
        if (playlistEmpty)
            continue;
        if (game != listing.track.gameId) {
            game = listing.track.gameId;
            gameShown = shownGames.contains(*game);
            if (gameShown)
                gamesWithTracks.insert(*game);
            gameHasTrackOutside = gameShown && gamesWithTrackOutside.contains(*game);
        }
        if (gameShown && !gameHasTrackOutside && !in.playlistTrackIds.contains(listing.track.id)) {
            gamesWithTrackOutside.insert(*game);
            gameHasTrackOutside = true;
        }
    }
    std::unordered_map<std::string_view, const Game*> games;
    for (const Game& game : in.games) {
        if (shownGames.contains(game.id))
            games.emplace(game.id, &game);
    }

    FavoritesState state{.isLoading = false, .games = {}, .tracks = {}};
    std::vector<GameSortPair> gamePairs;
    gamePairs.reserve(gameIds.size());
    for (std::string_view id : gameIds) {
        auto found = games.find(id);
        if (found == games.end())
            continue;
        const Game& game = *found->second;
        FavoriteGameItem row{
            .id = game.id,
            .title = game.title,
            .publisher = game.publisher ? std::optional(game.publisher->name) : std::nullopt,
            .trackCount = game.trackCount,
            .isFavorite = favoriteGames.contains(id),
            .artwork = artworkOr(game.artwork, game.id),
            .inPlaylist = gamesWithTracks.contains(id) && !gamesWithTrackOutside.contains(id),
        };
        gamePairs.emplace_back(core::catalog::SearchText::fold(row.title), std::move(row));
    }
    std::sort(gamePairs.begin(), gamePairs.end(), gameOrder);
    state.games.reserve(gamePairs.size());
    for (GameSortPair& pair : gamePairs)
        state.games.push_back(std::move(pair.second));

    std::vector<FavoriteTrackItem> tracks;
    tracks.reserve(trackIds.size());
    for (std::string_view id : trackIds) {
        auto found = listings.find(id);
        if (found == listings.end())
            continue;
        FavoriteTrackItem row = playback::api::trackRowOf(*found->second);
        row.isCurrent = in.currentTrackId && *in.currentTrackId == id;
        row.isFavorite = favoriteTracks.contains(id);
        row.inPlaylist = in.playlistTrackIds.contains(row.id);
        tracks.push_back(std::move(row));
    }
    state.tracks = tracksAlphabetically(std::move(tracks));
    return state;
}

namespace {

struct FavoriteIds {
    std::vector<std::string> games;
    std::vector<std::string> tracks;
    Marks marks;
};

using Favorites = core::userdata::FavoritesRepository;

// The two kinds of heart, alike but for the repository's list and setter and the marks' set.
enum class Kind { GAME, TRACK };

Task<void> toggleFavorite(std::shared_ptr<pc::AsyncMutex> toggles, std::shared_ptr<Favorites> favorites,
                          pc::MutableStateFlow<Marks> marks, pc::DispatcherPtr io, Kind kind, std::string id) {
    auto guard = co_await toggles->lock();
    const std::vector<std::string> stored =
        co_await pc::first(kind == Kind::GAME ? favorites->favoriteGameIds() : favorites->favoriteTrackIds());
    const bool was = std::find(stored.begin(), stored.end(), id) != stored.end();
    if (was) {
        marks.update([&](Marks current) {
            (kind == Kind::GAME ? current.games : current.tracks).insert(id);
            return current;
        });
    }
    co_await pc::withContext(io, [favorites, kind, id, was] {
        if (kind == Kind::GAME)
            favorites->setGameFavorite(id, !was);
        else
            favorites->setTrackFavorite(id, !was);
    });
}

Task<void> toggleGameInPlaylist(std::shared_ptr<pc::AsyncMutex> toggles,
                                std::shared_ptr<core::catalogdata::CatalogRepository> catalog,
                                std::shared_ptr<core::userdata::PlaylistRepository> playlist, pc::DispatcherPtr io,
                                std::string gameId) {
    auto guard = co_await toggles->lock();
    const auto detail = co_await pc::withContext(io, [catalog, gameId] { return catalog->getGameDetail(gameId); });
    if (!detail)
        co_return;
    std::vector<std::string> ids;
    ids.reserve(detail->tracks.size());
    for (const core::model::Track& track : detail->tracks)
        ids.push_back(track.id);
    co_await pc::withContext(io, [playlist, ids] { core::userdata::toggleAll(*playlist, ids); });
}

Task<void> toggleTrackInPlaylist(std::shared_ptr<pc::AsyncMutex> toggles,
                                 std::shared_ptr<core::userdata::PlaylistRepository> playlist, pc::DispatcherPtr io,
                                 std::string trackId) {
    auto guard = co_await toggles->lock();
    co_await pc::withContext(io, [playlist, trackId] { core::userdata::toggle(*playlist, trackId); });
}

}  // namespace

FavoritesViewModel::FavoritesViewModel(std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                                       std::shared_ptr<core::catalogdata::CatalogRepository> catalog,
                                       std::shared_ptr<playback::api::PlaybackController> controller,
                                       std::shared_ptr<core::userdata::PlaylistRepository> playlist,
                                       pc::DispatcherPtr listWorkers, FavoritesViewModelOptions options)
    : favorites_(std::move(favorites)),
      catalog_(std::move(catalog)),
      controller_(std::move(controller)),
      playlist_(std::move(playlist)),
      listWorkers_(std::move(listWorkers)),
      io_(options.io ? std::move(options.io) : pc::Dispatchers::io()),
      assemble_(options.assemble ? std::move(options.assemble) : assembleFavorites) {
    if (!favorites_ || !catalog_ || !controller_ || !playlist_ || !listWorkers_)
        throw std::invalid_argument("The favorites view model needs its services");
}

const pc::StateFlow<FavoritesState>& FavoritesViewModel::state() {
    if (state_)
        return *state_;
    auto ids = pc::combine(
        favorites_->favoriteGameIds(), favorites_->favoriteTrackIds(), marks_.asStateFlow(),
        [](const std::vector<std::string>& games, const std::vector<std::string>& tracks, const Marks& marks) {
            return FavoriteIds{games, tracks, marks};
        });
    auto currentTrackId =
        pc::distinctUntilChanged(pc::map(controller_->state(), [](const playback::api::PlayerState& player) {
            auto item = player.currentItem();
            return item ? std::optional(item->id) : std::nullopt;
        }));
    auto assembled = pc::combine(
        ids, catalog_->observeGames(), catalog_->observeAllTracks(), currentTrackId,
        core::userdata::observeTrackIds(*playlist_),
        [assemble = assemble_](const FavoriteIds& ids, const core::catalogdata::Games& games,
                               const core::catalogdata::TrackListings& listings,
                               const std::optional<std::string>& current, const std::set<std::string>& playlist) {
            return assemble(FavoritesInputs{ids.games, ids.tracks, ids.marks, *games, *listings, current, playlist});
        });
    // Collected on "list-workers" (combines and assembly alike), handed over to the scope's dispatcher.
    auto onWorkers = pc::mapOn(
        assembled, listWorkers_, [](const FavoritesState& state) { return state; }, "the favorites assembly");
    state_.emplace(pc::stateIn(onWorkers, viewModelScope(), pc::SharingStarted::WhileSubscribed(STOP_TIMEOUT_MS),
                               FavoritesState{}));
    return *state_;
}

void FavoritesViewModel::onIntent(const FavoritesIntent& intent) {
    std::visit(platform::lang::Overloaded{
                   [&](const OpenGame& i) { effects_.trySend(NavigateToGame{i.gameId}); },
                   [&](const PlayTrack& i) { play(i.trackId); },
                   [&](const PlayAllTracks&) { play(std::nullopt); },
                   [&](const ToggleGame& i) {
                       launchToggle(toggleFavorite(toggles_, favorites_, marks_, io_, Kind::GAME, i.gameId));
                   },
                   [&](const ToggleTrack& i) {
                       launchToggle(toggleFavorite(toggles_, favorites_, marks_, io_, Kind::TRACK, i.trackId));
                   },
                   [&](const ToggleGameInPlaylist& i) {
                       launchToggle(toggleGameInPlaylist(toggles_, catalog_, playlist_, io_, i.gameId));
                   },
                   [&](const ToggleTrackInPlaylist& i) {
                       launchToggle(toggleTrackInPlaylist(toggles_, playlist_, io_, i.trackId));
                   },
               },
               intent);
}

void FavoritesViewModel::launchToggle(Task<void> job) {
    viewModelScope().launch(std::move(job));
}

void FavoritesViewModel::play(const std::optional<std::string>& trackId) {
    const FavoritesState current = state_ ? state_->value() : FavoritesState{};
    std::vector<playback::api::PlaybackItem> items;
    for (const FavoriteTrackItem& row : current.tracks) {
        if (!row.isFavorite && row.id != trackId)
            continue;
        items.push_back(playback::api::playbackItemOf(row));
    }
    if (items.empty())
        return;
    std::int32_t start = 0;
    if (trackId) {
        auto found = std::find_if(items.begin(), items.end(),
                                  [&](const playback::api::PlaybackItem& item) { return item.id == *trackId; });
        if (found == items.end())
            return;
        start = static_cast<std::int32_t>(found - items.begin());
    }
    controller_->setQueue(std::move(items), start, true);
}

}  // namespace orv::feature::favorites
