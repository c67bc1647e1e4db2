#include "core/catalogdata/RoomCatalogRepository.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "core/catalogdata/CatalogMappers.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/database/BoundIds.hpp"
#include "platform/concurrent/FlowOn.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/ShareWhileCollected.hpp"
#include "platform/concurrent/UncaughtErrors.hpp"
#include "platform/lang/DistinctInOrder.hpp"
#include "platform/text/LowerCase.hpp"

namespace orv::core::catalogdata {

namespace pc = platform::concurrent;
using database::TrackListingRow;
using NamesPtr = std::shared_ptr<const catalog::CatalogNames>;

namespace {

using database::batchesOf;

std::shared_ptr<const catalog::CatalogNames> makeNames(
    const std::string& language, const std::vector<database::GameLocalizationEntity>& gameLocalizations,
    const std::vector<database::GameAliasEntity>& gameAliases,
    const std::vector<database::TrackLocalizationEntity>& trackLocalizations,
    const std::vector<database::ComposerNameEntity>& composerNames) {
    return std::make_shared<catalog::CatalogNames>(language, gameLocalizations, gameAliases, trackLocalizations,
                                                   composerNames);
}

// A game as its tracks' listings show it.
struct GameOfTracks {
    std::string title;
    std::optional<std::string> artwork;
    model::GameSystem system;
};

GameOfTracks gameOfTracks(const TrackListingRow& row, const catalog::CatalogNames& names) {
    return GameOfTracks{names.game(row.track.gameId, row.gameTitle).name.value_or(row.gameTitle),
                        names.artwork(row.gameArtwork), systemOf(row.gameSystem)};
}

model::TrackListing listingOf(const TrackListingRow& row, const catalog::CatalogNames& names,
                              const GameOfTracks& game) {
    return {toTrack(row.track, names, row.track.gameId, row.track.sourceId), game.title, game.artwork, game.system};
}

// Every game with its composers, in the rows' order, mapped once per delivery of any of the three.
pc::Flow<Games> gamesOf(pc::Flow<database::GameRows> rowFlow, pc::Flow<database::GameComposerRows> linkFlow,
                        pc::Flow<NamesPtr> nameFlow) {
    return pc::combine(
        rowFlow, linkFlow, nameFlow,
        [](const database::GameRows& rowList, const database::GameComposerRows& linkList, const NamesPtr& names) {
            const std::vector<database::GameRow>& rows = *rowList;
            const std::vector<database::GameComposerRow>& links = *linkList;
            // Each game's links are one run of them in game order (as the catalog gives them, in credit order
            // within a game), found by the game's id: no list of composers is made twice.
            std::vector<std::size_t> order(links.size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            const auto byGame = [&links](std::size_t a, std::size_t b) { return links[a].gameId < links[b].gameId; };
            if (!std::is_sorted(order.begin(), order.end(), byGame))
                std::stable_sort(order.begin(), order.end(), byGame);
            std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> runs;
            runs.reserve(links.size());
            for (std::size_t start = 0, end = 0; start < order.size(); start = end) {
                end = start + 1;
                while (end < order.size() && links[order[end]].gameId == links[order[start]].gameId)
                    ++end;
                runs.emplace(links[order[start]].gameId, std::pair{start, end});
            }
            auto games = std::make_shared<std::vector<model::Game>>();
            games->reserve(rows.size());
            for (const auto& row : rows) {
                std::vector<model::Composer> composers;
                if (const auto run = runs.find(row.game.id); run != runs.end()) {
                    composers.reserve(run->second.second - run->second.first);
                    for (std::size_t i = run->second.first; i < run->second.second; ++i) {
                        const database::GameComposerRow& link = links[order[i]];
                        composers.push_back(toComposer(names->composer(link.id, link.name), link.id));
                    }
                }
                games->push_back(toGame(row, std::move(composers), *names));
            }
            return Games(std::move(games));
        });
}

// Listings of rows that come game by game, each game's names worked out once. Serial use only.
class ListingMaker {
  public:
    explicit ListingMaker(const catalog::CatalogNames& names) : names_(names) {}

    model::TrackListing operator()(const TrackListingRow& row) {
        // The rows come game by game, so the previous row's game is most often the row's own.
        if (!game_ || game_->first != row.track.gameId) {
            auto found = games_.find(row.track.gameId);
            if (found == games_.end())
                found = games_.emplace(row.track.gameId, gameOfTracks(row, names_)).first;
            game_ = &*found;
        }
        return listingOf(row, names_, game_->second);
    }

  private:
    const catalog::CatalogNames& names_;
    std::unordered_map<std::string, GameOfTracks> games_;
    const std::pair<const std::string, GameOfTracks>* game_ = nullptr;
};

std::vector<model::TrackListing> listingsOf(const std::vector<TrackListingRow>& rows,
                                            const catalog::CatalogNames& names) {
    ListingMaker listingOf(names);
    std::vector<model::TrackListing> listings;
    listings.reserve(rows.size());
    for (const TrackListingRow& row : rows)
        listings.push_back(listingOf(row));
    return listings;
}

// The listings of every delivery of the rows, mapped with the names of their collection: each names starts a new
// collection of the rows, and the rows are let go once mapped rather than kept for the next names, since every row
// of a big catalog costs about what its listing does.
pc::Flow<TrackListings> listingsOf(pc::Flow<database::TrackListingRows> rowFlow, pc::Flow<NamesPtr> nameFlow) {
    return pc::flatMapLatest(nameFlow, [rowFlow](const NamesPtr& names) {
        return pc::map(rowFlow, [names](const database::TrackListingRows& delivered) {
            return TrackListings(
                std::make_shared<const std::vector<model::TrackListing>>(listingsOf(*delivered, *names)));
        });
    });
}

}  // namespace

namespace detail {

// Every track's listing, made from each row as it is read. The listings last made are kept for as long as anyone
// holds them, with the count of changes and the names they were made under: a collection that starts over an
// unchanged catalog (the tab entered again) gets them again rather than a copy read anew. Any thread.
class KeptListings {
  public:
    TrackListings listingsOf(database::CatalogDao& dao, std::uint64_t changes, const NamesPtr& names) {
        {
            std::lock_guard lock(mutex_);
            if (names_ && changes == changes_ && *names_ == *names) {
                if (TrackListings kept = listings_.lock())
                    return kept;
            }
        }
        ListingMaker listingOf(*names);
        TrackListings read =
            dao.getTrackListings([&listingOf](TrackListingRow&& row) { return listingOf(std::move(row)); });
        std::lock_guard lock(mutex_);
        changes_ = changes;
        names_ = names;
        listings_ = read;
        return read;
    }

  private:
    std::mutex mutex_;  // guards everything below
    std::uint64_t changes_ = 0;
    NamesPtr names_;
    std::weak_ptr<const std::vector<model::TrackListing>> listings_;
};

}  // namespace detail

namespace {

// Every track's listing under the newest names, read again after each change of the tracks or the games.
pc::Flow<TrackListings> allListingsOf(std::shared_ptr<database::CatalogDao> dao, pc::Flow<NamesPtr> nameFlow,
                                      std::shared_ptr<detail::KeptListings> kept) {
    return pc::flatMapLatest(nameFlow, [dao, kept](const NamesPtr& names) {
        return pc::map(dao->observeTrackListingChanges(),
                       [dao, kept, names](std::uint64_t changes) { return kept->listingsOf(*dao, changes, names); });
    });
}

}  // namespace

std::optional<std::vector<model::GameSystem>> CatalogRepository::getSystemsWithTracks() {
    return std::nullopt;
}

std::vector<model::TrackListing> CatalogRepository::getFirstTrackListings(bool, std::optional<model::Console>,
                                                                          std::size_t) {
    return {};
}

pc::Flow<bool> CatalogRepository::observeCannotRead() {
    return pc::MutableStateFlow<bool>(false);
}

RoomCatalogRepository::RoomCatalogRepository(std::shared_ptr<database::CatalogDao> dao,
                                             pc::StateFlow<std::string> language, pc::DispatcherPtr dispatcher,
                                             pc::StateFlow<int> failingQueries)
    : dao_(std::move(dao)),
      language_(std::move(language)),
      dispatcher_(std::move(dispatcher)),
      failingQueries_(std::move(failingQueries)),
      names_(pc::shareWhileCollected(
          pc::combine(language_, dao_->observeGameLocalizations(), dao_->observeGameAliases(),
                      dao_->observeTrackLocalizations(), dao_->observeComposerNames(), makeNames),
          dispatcher_)),
      games_(
          pc::shareWhileCollected(gamesOf(dao_->observeGameRows(), dao_->observeGameComposers(), names_), dispatcher_)),
      keptListings_(std::make_shared<detail::KeptListings>()),
      allTracks_(pc::shareWhileCollected(allListingsOf(dao_, names_, keptListings_), dispatcher_)) {}

catalog::CatalogNames RoomCatalogRepository::namesOf(const std::string& gameId) {
    const std::string language = language_.value();
    auto gameLocalizations = dao_->getGameLocalizations({gameId});
    auto gameAliases = dao_->getGameAliases(gameId);
    auto trackLocalizations = dao_->getTrackLocalizations({gameId});
    auto composerNames = dao_->getComposerNames(gameId);
    return catalog::CatalogNames(language, gameLocalizations, gameAliases, trackLocalizations, composerNames);
}

std::vector<model::Composer> RoomCatalogRepository::composersOf(const std::vector<database::ComposerEntity>& composers,
                                                                const catalog::CatalogNames& names) {
    std::vector<model::Composer> result;
    result.reserve(composers.size());
    for (const database::ComposerEntity& c : composers)
        result.push_back(toComposer(names.composer(c.id, c.name), c.id));
    return result;
}

bool RoomCatalogRepository::containsFile(const std::string& sha256) {
    return dao_->countSources(platform::text::lowercase(sha256)) > 0;
}

GameIdSet RoomCatalogRepository::gamesWhollyAmong(const TrackIdSet& trackIds) {
    if (trackIds.empty())
        return {};
    std::unordered_map<std::string, std::int32_t> seen;
    std::vector<std::string> gameIds;
    for (const auto& batch : batchesOf(trackIds, database::MAX_BOUND_IDS)) {
        for (std::string& gameId : dao_->getGameIdsOfTracks(batch)) {
            if (seen[gameId]++ == 0)
                gameIds.push_back(std::move(gameId));
        }
    }
    GameIdSet result;
    for (const auto& batch : batchesOf(gameIds, database::MAX_BOUND_IDS)) {
        for (const database::GameTrackCount& count : dao_->countTracksOfGames(batch)) {
            if (auto it = seen.find(count.gameId); it != seen.end() && it->second == count.tracks)
                result.insert(count.gameId);
        }
    }
    return result;
}

std::optional<model::GameDetail> RoomCatalogRepository::getGameDetail(const std::string& gameId) {
    auto row = dao_->getGameRow(gameId);
    if (!row)
        return std::nullopt;
    const auto tracks = dao_->getTracks(gameId);
    std::vector<std::string> sourceIds;
    for (const auto& track : tracks)
        sourceIds.push_back(track.sourceId);
    std::vector<database::SoundtrackSourceEntity> sources;
    for (const std::string& id : platform::lang::distinctInOrder(sourceIds)) {
        if (auto source = dao_->getSource(id))
            sources.push_back(std::move(*source));
    }
    const auto composers = dao_->getComposers(gameId);
    const catalog::CatalogNames names = namesOf(gameId);

    model::GameDetail detail{toGame(*row, composersOf(composers, names), names), {}, {}};
    for (const auto& track : tracks)
        detail.tracks.push_back(toTrack(track, names, track.gameId, track.sourceId));
    for (const auto& source : sources)
        detail.sources.push_back(toSource(source));
    return detail;
}

std::optional<catalog::PlayableTrack> RoomCatalogRepository::getPlayableTrack(const std::string& trackId) {
    auto entity = dao_->getTrack(trackId);
    if (!entity)
        return std::nullopt;
    auto source = dao_->getSource(entity->sourceId);
    if (!source)
        return std::nullopt;
    auto row = dao_->getGameRow(entity->gameId);
    if (!row)
        return std::nullopt;
    const catalog::CatalogNames names = namesOf(entity->gameId);
    model::Track track = toTrack(*entity, names, entity->gameId, entity->sourceId);
    model::Game game = toGame(*row, composersOf(dao_->getComposers(entity->gameId), names), names);
    return catalog::PlayableTrack{std::move(track), std::move(game), toSource(*source)};
}

std::vector<std::optional<catalog::PlayableTrack>> RoomCatalogRepository::getPlayableTracks(
    const std::vector<std::string>& trackIds) {
    if (trackIds.empty())
        return {};
    std::unordered_map<std::string, database::TrackEntity> tracks;
    for (const auto& batch : batchesOf(platform::lang::distinctInOrder(trackIds), database::MAX_BOUND_IDS)) {
        for (database::TrackEntity& track : dao_->getTracksById(batch))
            tracks.emplace(track.id, std::move(track));
    }
    std::vector<std::string> sourceIds;
    for (const auto& [id, track] : tracks)
        sourceIds.push_back(track.sourceId);
    std::unordered_map<std::string, database::SoundtrackSourceEntity> sources;
    for (const auto& batch : batchesOf(platform::lang::distinctInOrder(sourceIds), database::MAX_BOUND_IDS)) {
        for (database::SoundtrackSourceEntity& source : dao_->getSourcesById(batch))
            sources.emplace(source.id, std::move(source));
    }

    struct GameOfQueue {
        model::Game game;
        catalog::CatalogNames names;
    };
    // Game id -> its resolution; none when the game row is missing (read once all the same).
    std::unordered_map<std::string, std::optional<GameOfQueue>> games;

    std::vector<std::optional<catalog::PlayableTrack>> result;
    result.reserve(trackIds.size());
    for (const std::string& id : trackIds) {
        auto track = tracks.find(id);
        if (track == tracks.end()) {
            result.emplace_back();
            continue;
        }
        auto source = sources.find(track->second.sourceId);
        if (source == sources.end()) {
            result.emplace_back();
            continue;
        }
        const std::string& gameId = track->second.gameId;
        auto resolved = games.find(gameId);
        if (resolved == games.end()) {
            std::optional<GameOfQueue> entry;
            if (auto row = dao_->getGameRow(gameId)) {
                catalog::CatalogNames names = namesOf(gameId);
                model::Game game = toGame(*row, composersOf(dao_->getComposers(gameId), names), names);
                entry.emplace(GameOfQueue{std::move(game), std::move(names)});
            }
            resolved = games.emplace(gameId, std::move(entry)).first;
        }
        if (!resolved->second) {
            result.emplace_back();
            continue;
        }
        const GameOfQueue& game = *resolved->second;
        result.emplace_back(catalog::PlayableTrack{toTrack(track->second, game.names, gameId, track->second.sourceId),
                                                   game.game, toSource(source->second)});
    }
    return result;
}

pc::Flow<bool> RoomCatalogRepository::observeIsBuilding() {
    return pc::distinctUntilChanged(pc::map(dao_->observeMeta(std::string(CatalogSeeder::IN_PROGRESS_KEY)),
                                            [](const std::optional<std::string>& value) { return value.has_value(); }));
}

pc::Flow<bool> RoomCatalogRepository::observeCannotRead() {
    return pc::distinctUntilChanged(pc::map(failingQueries_, [](int failing) { return failing > 0; }));
}

pc::Flow<Games> RoomCatalogRepository::observeGames() {
    return games_;
}

std::optional<std::vector<model::GameSystem>> RoomCatalogRepository::getSystemsWithTracks() {
    std::vector<model::GameSystem> systems;
    for (const std::string& name : dao_->getSystemsWithTracks()) {
        const model::GameSystem system = systemOf(name);
        if (std::find(systems.begin(), systems.end(), system) == systems.end())
            systems.push_back(system);
    }
    return systems;
}

std::vector<model::TrackListing> RoomCatalogRepository::getFirstTrackListings(bool byTitle,
                                                                              std::optional<model::Console> console,
                                                                              std::size_t count) {
    database::FirstTracksAsked asked{.byTitle = byTitle, .systems = {}, .count = count};
    if (console) {
        // The stored names the console's games carry; a console without games keeps none.
        for (std::string& name : dao_->getSystemsWithTracks()) {
            if (model::console(systemOf(name)) == *console)
                asked.systems.push_back(std::move(name));
        }
        if (asked.systems.empty())
            return {};
    }
    const std::vector<TrackListingRow> rows = dao_->getFirstTrackListings(asked);
    // A listing shows the chosen names of its game and track alone, so only the localizations of the rows' games
    // are read, a batch of games a statement (a statement per game and table cost more than the rows' own read).
    const std::vector<std::string> gameIds =
        platform::lang::distinctInOrder(rows, [](const TrackListingRow& row) { return row.track.gameId; });
    std::vector<database::GameLocalizationEntity> gameLocalizations;
    std::vector<database::TrackLocalizationEntity> trackLocalizations;
    for (const auto& batch : batchesOf(gameIds, database::MAX_BOUND_IDS)) {
        for (auto& row : dao_->getGameLocalizations(batch))
            gameLocalizations.push_back(std::move(row));
        for (auto& row : dao_->getTrackLocalizations(batch))
            trackLocalizations.push_back(std::move(row));
    }
    const catalog::CatalogNames names(language_.value(), gameLocalizations, std::vector<database::GameAliasEntity>{},
                                      trackLocalizations, std::vector<database::ComposerNameEntity>{});
    return listingsOf(rows, names);
}

pc::Flow<TrackListings> RoomCatalogRepository::observeAllTracks() {
    return allTracks_;
}

pc::Flow<std::vector<model::TrackListing>> RoomCatalogRepository::observeSearchableTracks() {
    return pc::map(pc::flowOn(listingsOf(dao_->observeTitledTrackListings(), names_), dispatcher_),
                   [](const TrackListings& listings) { return *listings; });
}

pc::Flow<std::optional<model::GameDetail>> RoomCatalogRepository::observeGameDetail(const std::string& gameId) {
    auto combined = pc::combine(
        dao_->observeGameRow(gameId), dao_->observeComposers(gameId), dao_->observeTracks(gameId),
        dao_->observeSources(gameId), names_,
        [](const std::optional<database::GameRow>& row, const std::vector<database::ComposerEntity>& composers,
           const std::vector<database::TrackEntity>& tracks,
           const std::vector<database::SoundtrackSourceEntity>& sources,
           const NamesPtr& names) -> std::optional<model::GameDetail> {
            if (!row)
                return std::nullopt;
            std::vector<model::Composer> credited;
            for (const auto& c : composers)
                credited.push_back(toComposer(names->composer(c.id, c.name), c.id));
            model::GameDetail detail{toGame(*row, std::move(credited), *names), {}, {}};
            for (const auto& track : tracks)
                detail.tracks.push_back(toTrack(track, *names, track.gameId, track.sourceId));
            for (const auto& source : sources)
                detail.sources.push_back(toSource(source));
            return detail;
        });
    return pc::flowOn(combined, dispatcher_);
}

std::shared_ptr<CatalogRepository> createCatalogRepository(std::shared_ptr<database::CatalogDatabase> database,
                                                           pc::StateFlow<std::string> language,
                                                           pc::DispatcherPtr dispatcher) {
    // The DAO belongs to the database object; the aliasing pointer keeps that object alive with it.
    std::shared_ptr<database::CatalogDao> dao(database, &database->catalogDao());
    auto failingQueries = database->database()->failingQueries();
    return std::make_shared<RoomCatalogRepository>(std::move(dao), std::move(language), std::move(dispatcher),
                                                   std::move(failingQueries));
}

pc::Flow<GameIdSet> observeGamesWhollyAmong(std::shared_ptr<CatalogRepository> repository,
                                            pc::Flow<TrackIdSet> trackIdSets, pc::DispatcherPtr work) {
    struct Tagged {
        std::uint64_t generation;
        TrackIdSet ids;
    };
    auto answers = pc::detail::inlineFlow<GameIdSet>(
        [repository, trackIdSets, work](pc::DispatcherPtr dispatcher, pc::Collector<GameIdSet> collector) {
            // Per collection: the number of the newest set seen, so an answer worked out for an older set is
            // dropped (the newer set's own answer is on its way).
            auto newest = std::make_shared<std::atomic<std::uint64_t>>(0);
            auto tagged = pc::map(trackIdSets, [newest](const TrackIdSet& ids) { return Tagged{++*newest, ids}; });
            // Worked out again when the catalog reads again after failing.
            auto latest = pc::combine(tagged, repository->observeIsBuilding(), repository->observeCannotRead(),
                                      [](const Tagged& set, bool, bool) { return set; });
            auto worked = pc::detail::inlineFlow<GameIdSet>(
                [repository, latest, newest](pc::DispatcherPtr on, pc::Collector<GameIdSet> next) {
                    return latest.collect(std::move(on), [repository, newest, next](const Tagged& set) {
                        std::optional<GameIdSet> answer;
                        try {
                            answer = repository->gamesWhollyAmong(set.ids);
                        } catch (const std::exception&) {
                            // The last answer stands; the next set, build or read works it out again.
                            pc::reportUncaught("The games wholly among a set of tracks (worked out again later)",
                                               std::current_exception());
                            return;
                        }
                        if (newest->load() == set.generation)
                            next(*answer);
                    });
                });
            return pc::flowOn(worked, work).collect(std::move(dispatcher), std::move(collector));
        });
    return pc::distinctUntilChanged(answers);
}

}  // namespace orv::core::catalogdata
