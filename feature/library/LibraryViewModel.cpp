#include "feature/library/LibraryViewModel.hpp"

#include "feature/library/GameRowsOnDemand.hpp"
#include "feature/library/detail/Toggles.hpp"
#include "platform/concurrent/FlowOn.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/StartWith.hpp"
#include "platform/concurrent/StateIn.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/lang/Overloaded.hpp"

// Design note. Two stages, both on the list workers: the index (the catalog's games, narrowed to the bound
// console, folded and sorted once per catalog emission) combined with the three choices into an ArrangedLibrary;
// then that combined with the favourite games, the building flag and the games wholly in the playlist into the
// LibraryState, which starts as the initial state and carries whether the catalog cannot be read (so a catalog
// that fails before its first list says so rather than loading for ever). A keystroke so re-runs only the arrangement
// and the marking. The playlist answer starts as the empty set, so the first state never waits for its query. The
// choices are state flows of the model, so they survive the pipeline's pauses; intents only write them or launch a
// toggle job.

namespace orv::feature::library {

namespace pc = platform::concurrent;
using core::model::Game;

LibraryState libraryStateOf(const ArrangedLibrary& arranged, const std::set<std::string>& favoriteGameIds,
                            bool isBuilding, const std::set<std::string>& gamesInPlaylist) {
    LibraryState state{.isLoading = isBuilding && !arranged.hasGames,
                       .arrangement = arranged.arrangement,
                       .sections = arranged.sections,
                       .consoles = arranged.consoles,
                       .console = arranged.console,
                       .query = arranged.query};
    if (favoriteGameIds.empty() && gamesInPlaylist.empty())
        return state;
    const auto marks = std::make_shared<const GameMarks>(GameMarks{favoriteGameIds, gamesInPlaylist});
    for (GameSection& section : state.sections) {
        if (std::optional<RowList<GameListItem>> onDemand = withGameMarks(section.games, marks)) {
            section.games = std::move(*onDemand);
            continue;
        }
        // Rows given whole: a row whose marks change is made again, the others stay shared.
        std::vector<std::shared_ptr<const GameListItem>> rows;
        rows.reserve(section.games.size());
        bool marked = false;
        for (std::size_t i = 0; i < section.games.size(); ++i) {
            const GameListItem& game = section.games[i];
            const bool favorite = favoriteGameIds.contains(game.id), inPlaylist = gamesInPlaylist.contains(game.id);
            if (favorite == game.isFavorite && inPlaylist == game.inPlaylist) {
                rows.push_back(section.games.shared(i));
                continue;
            }
            GameListItem row = game;
            row.isFavorite = favorite;
            row.inPlaylist = inPlaylist;
            rows.push_back(std::make_shared<const GameListItem>(std::move(row)));
            marked = true;
        }
        if (marked)
            section.games = RowList<GameListItem>(std::move(rows));
    }
    return state;
}

namespace {

pc::Flow<LibraryState> libraryStates(const std::shared_ptr<core::catalogdata::CatalogRepository>& catalog,
                                     const std::shared_ptr<core::userdata::FavoritesRepository>& favorites,
                                     core::userdata::PlaylistRepository& playlist,
                                     std::optional<core::model::Console> console, const pc::DispatcherPtr& workers,
                                     const pc::Flow<LibraryArrangement>& arrangement,
                                     const pc::Flow<std::optional<core::model::Console>>& chosen,
                                     const pc::Flow<std::string>& query) {
    // The index points into the delivered list: no stage copies a game.
    auto index = pc::map(catalog->observeGames(), [console](const core::catalogdata::Games& games) {
        std::vector<const Game*> kept;
        kept.reserve(console ? 0 : games->size());
        for (const Game& game : *games) {
            if (!console || core::model::console(game.system) == *console)
                kept.push_back(&game);
        }
        return std::make_shared<const GameSearchIndex>(toGameSearchIndex(games, sortedByFoldedTitle(std::move(kept))));
    });
    auto arranged = pc::combine(index, arrangement, chosen, query,
                                [](const std::shared_ptr<const GameSearchIndex>& games, LibraryArrangement arrangement,
                                   std::optional<core::model::Console> console, const std::string& query) {
                                    return arrangeLibrary(*games, arrangement, console, query);
                                });
    auto favoriteSet = pc::map(favorites->favoriteGameIds(), [](const std::vector<std::string>& ids) {
        return std::set<std::string>(ids.begin(), ids.end());
    });
    auto inPlaylist = pc::startWith(
        core::catalogdata::observeGamesWhollyAmong(catalog, core::userdata::observeTrackIds(playlist), workers),
        core::catalogdata::GameIdSet{});
    auto states = pc::startWith(
        pc::combine(arranged, favoriteSet, catalog->observeIsBuilding(), inPlaylist, libraryStateOf), LibraryState{});
    // The catalog's lists wait while it cannot be read; the state says so meanwhile.
    return pc::flowOn(pc::combine(states, catalog->observeCannotRead(),
                                  [](LibraryState state, bool cannotRead) {
                                      state.cannotRead = cannotRead;
                                      return state;
                                  }),
                      workers);
}

}  // namespace

LibraryViewModel::LibraryViewModel(std::shared_ptr<core::catalogdata::CatalogRepository> catalog,
                                   std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                                   std::shared_ptr<core::userdata::PlaylistRepository> playlist,
                                   std::optional<core::model::Console> console, pc::DispatcherPtr listWorkers,
                                   pc::DispatcherPtr io)
    : catalog_(std::move(catalog)),
      favorites_(std::move(favorites)),
      playlist_(std::move(playlist)),
      io_(io ? std::move(io) : pc::Dispatchers::io()),
      states_(libraryStates(catalog_, favorites_, *playlist_, console, listWorkers, arrangement_, console_, query_)) {}

const pc::StateFlow<LibraryState>& LibraryViewModel::state() {
    if (!state_)
        state_.emplace(
            pc::stateIn(states_, viewModelScope(), pc::SharingStarted::WhileSubscribed(5000), LibraryState{}));
    return *state_;
}

void LibraryViewModel::onIntent(const LibraryIntent& intent) {
    using I = LibraryIntent;
    std::visit(platform::lang::Overloaded{
                   [&](const I::OpenGame& i) { effects_.trySend(LibraryEffect::NavigateToGame{i.gameId}); },
                   [&](const I::Arrange& i) { arrangement_.setValue(i.arrangement); },
                   [&](const I::FilterByConsole& i) { console_.setValue(i.console); },
                   [&](const I::QueryChanged& i) { query_.setValue(i.query); },
                   [&](const I::ToggleFavorite& i) {
                       viewModelScope().launch(detail::toggleGameFavorite(favorites_, i.gameId, io_));
                   },
                   [&](const I::TogglePlaylist& i) {
                       viewModelScope().launch(detail::toggleGameInPlaylist(catalog_, playlist_, i.gameId, io_));
                   },
               },
               intent.value);
}

}  // namespace orv::feature::library
