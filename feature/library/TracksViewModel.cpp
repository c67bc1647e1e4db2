#include "feature/library/TracksViewModel.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "core/catalog/SearchQuery.hpp"
#include "feature/library/LibraryArrangement.hpp"
#include "feature/library/TrackRowsOnDemand.hpp"
#include "feature/library/detail/CurrentTrack.hpp"
#include "feature/library/detail/Toggles.hpp"
#include "platform/concurrent/FlowOn.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/StateIn.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/lang/Overloaded.hpp"

// Design note. A chain of stages collected together on the list workers, each run again only by its own
// inputs: (1) the catalog's tracks indexed, folding every title once per delivery; (2) the index under the
// console filter and the arrangement (each arrangement's order sorted once per index, its search texts packed at
// its first search); (3) that matched against the query; (4)-(7) the current track id (each change once), the
// favourite ids as a set, the playlist's ids and the building flag; (8) the state, whose rows are made from the matches
// with those marks when they are first shown, each at most once per index and marks. A keystroke so runs (3) and (8),
// a new current track (8) alone, an arrangement or a console (2), (3) and (8). The index points into the delivered
// listings and keeps each distinct title's keys once; the stages pass pointers into the index they were given, which
// they keep alive; only a row copies texts, and only the rows shown are made. The choices are state flows of the model,
// so they outlive the chain's pauses; intents write them, start playback or launch a toggle job. Before (1)-(3) have
// their first result, an early stage reads from the catalog only the few listings that hold the first rows (found
// through the order keys catalog.db keeps beside the titles) and arranges them: the first screen shows while the whole
// index is built. It stands in for (3) until (3) gives its first result, and only for a query without letters or digits
// (a search needs the whole index). The index last made is kept while the last state holds it, so a chain started
// again over the same listings (the catalog keeps them likewise) indexes nothing.

namespace orv::feature::library {

namespace pc = platform::concurrent;
using core::model::Console;
using core::model::TrackListing;

namespace {

using IndexPtr = std::shared_ptr<const TrackIndex>;
// Tracks pointing into one index, shared by the stages and the rows made from them.
using SharedTracks = std::shared_ptr<const std::vector<const IndexedTrack*>>;

// The tracks of one arrangement and console, and their search texts packed at the first search over them (a list
// that is never searched packs none). Any thread.
class ArrangedTracks {
  public:
    explicit ArrangedTracks(std::vector<const IndexedTrack*> tracks)
        : tracks_(std::make_shared<const std::vector<const IndexedTrack*>>(std::move(tracks))) {}
    const SharedTracks& tracks() const { return tracks_; }
    const PackedTracks& packed() const {
        std::call_once(packing_, [this] { packed_ = packTracks(*tracks_); });
        return packed_;
    }

  private:
    SharedTracks tracks_;
    mutable std::once_flag packing_;
    mutable PackedTracks packed_;
};

// Copied by each stage that keeps it: the tracks are shared.
struct Arranged {
    IndexPtr index;
    std::vector<Console> consoles;
    std::optional<Console> console;
    std::shared_ptr<const ArrangedTracks> tracks;
    TrackArrangement arrangement = TrackArrangement::TITLE;
};

// What the search stage found: `tracks` in display order, pointing into `index`; `hasTracks` is taken before the
// search (false only for a catalog without tracks, since a console applies only while it has tracks).
struct Found {
    IndexPtr index;
    SharedTracks tracks;
    TrackArrangement arrangement = TrackArrangement::TITLE;
    std::vector<Console> consoles;
    std::optional<Console> console;
    std::string query;
    bool hasTracks = false;
};

// The tracks of one index in the order of each arrangement, each order sorted the first time it is asked for:
// going back to an arrangement (or changing the console, which keeps the order of what it keeps) then sorts
// nothing. Any thread; the mutex guards a restarted chain against its old self.
class OrderCache {
  public:
    std::vector<const IndexedTrack*> ordered(const IndexPtr& index, TrackArrangement arrangement) {
        std::lock_guard lock(mutex_);
        if (index_ != index) {
            index_ = index;
            orders_.clear();
        }
        auto at = orders_.find(arrangement);
        if (at == orders_.end())
            at = orders_.emplace(arrangement, arrangeIndexedTracks(index->pointers(), arrangement)).first;
        return at->second;
    }

  private:
    std::mutex mutex_;  // guards everything below
    IndexPtr index_;
    std::map<TrackArrangement, std::vector<const IndexedTrack*>> orders_;
};

// The index of the listings last indexed, for as long as anyone holds it: the same listings delivered again (the
// chain restarted over an unchanged catalog) are not indexed again. Any thread; the mutex guards a restarted chain
// against its old self.
class IndexCache {
  public:
    IndexPtr indexOf(const core::catalogdata::TrackListings& listings) {
        std::lock_guard lock(mutex_);
        if (IndexPtr kept = index_.lock(); kept && kept->listings() == listings)
            return kept;
        IndexPtr index = indexTracks(listings);
        index_ = index;
        return index;
    }

  private:
    std::mutex mutex_;  // guards index_
    std::weak_ptr<const TrackIndex> index_;
};

// A stable sort of the tracks a console keeps is the sorted whole with the others left out.
Arranged arrange(OrderCache& orders, const IndexPtr& index, TrackArrangement arrangement,
                 std::optional<Console> console) {
    auto filtered = byConsole(orders.ordered(index, arrangement), console, [](const IndexedTrack* track) {
        return core::model::console(track->listing->gameSystem);
    });
    return Arranged{index, std::move(filtered.consoles), filtered.console,
                    std::make_shared<const ArrangedTracks>(std::move(filtered.items)), arrangement};
}

Found search(const Arranged& arranged, const std::string& query) {
    const SharedTracks& all = arranged.tracks->tracks();
    return Found{arranged.index,
                 core::catalog::SearchQuery(query).folded().empty()
                     ? all
                     : std::make_shared<const std::vector<const IndexedTrack*>>(
                           matching(arranged.tracks->packed(), query, arranged.arrangement == TrackArrangement::TITLE)),
                 arranged.arrangement,
                 arranged.consoles,
                 arranged.console,
                 query,
                 !all->empty()};
}

// The first rows of the current choices, as (3) would find them, from the few listings the catalog reads through
// its stored order keys (arranged here as (2) arranges the whole index, so the order is the same); none once
// `complete` holds, for a query with letters or digits, and when the catalog offers no early rows.
std::optional<Found> earlyFound(core::catalogdata::CatalogRepository& catalog, const std::atomic<bool>& complete,
                                TrackArrangement arrangement, std::optional<Console> console,
                                const std::string& query) {
    if (complete.load() || !core::catalog::SearchQuery(query).folded().empty())
        return std::nullopt;
    const std::optional<std::vector<core::model::GameSystem>> systems = catalog.getSystemsWithTracks();
    if (!systems)
        return std::nullopt;
    auto [consoles, inForce] =
        consolesOf(*systems, console, [](core::model::GameSystem system) { return core::model::console(system); });
    auto listings = std::make_shared<const std::vector<TrackListing>>(
        catalog.getFirstTrackListings(arrangement == TrackArrangement::TITLE, inForce, TracksViewModel::EARLY_ROWS));
    if (complete.load())
        return std::nullopt;
    IndexPtr index = indexTracks(std::move(listings));
    std::vector<const IndexedTrack*> tracks = arrangeIndexedTracks(index->pointers(), arrangement);
    tracks.resize(std::min(tracks.size(), TracksViewModel::EARLY_ROWS));
    return Found{std::move(index), std::make_shared<const std::vector<const IndexedTrack*>>(std::move(tracks)),
                 arrangement,      std::move(consoles),
                 inForce,          query,
                 !systems->empty()};
}

// The values of `complete`, and before its first one those of `early` that are not none. Once `complete` gave
// its first value, `done` holds and `early` is no longer collected. The collector is called under the mutex, so
// one value at a time and never an early one after a complete one.
pc::Flow<Found> earlyThenComplete(pc::Flow<std::optional<Found>> early, pc::Flow<Found> complete,
                                  std::shared_ptr<std::atomic<bool>> done) {
    return pc::detail::inlineFlow<Found>(
        [early, complete, done](pc::DispatcherPtr dispatcher, pc::Collector<Found> collector) {
            struct State {
                std::mutex mutex;  // guards everything below
                pc::Collector<Found> collector;
                bool completed = false;
                bool closed = false;
                pc::Subscription early;
            };
            auto state = std::make_shared<State>();
            state->collector = std::move(collector);
            auto earlySubscription = early.collect(dispatcher, [state](const std::optional<Found>& found) {
                std::lock_guard lock(state->mutex);
                if (found && !state->completed && !state->closed)
                    state->collector(*found);
            });
            {
                std::lock_guard lock(state->mutex);
                state->early = std::move(earlySubscription);
            }
            auto completeSubscription =
                std::make_shared<pc::Subscription>(complete.collect(dispatcher, [state, done](const Found& found) {
                    pc::Subscription finished;
                    {
                        std::lock_guard lock(state->mutex);
                        if (!state->completed) {
                            state->completed = true;
                            done->store(true);
                            finished = std::move(state->early);
                        }
                        if (!state->closed)
                            state->collector(found);
                    }
                    finished.unsubscribe();
                }));
            return pc::Subscription([state, completeSubscription] {
                completeSubscription->unsubscribe();
                pc::Subscription finished;
                {
                    std::lock_guard lock(state->mutex);
                    state->closed = true;
                    finished = std::move(state->early);
                }
                finished.unsubscribe();
            });
        });
}

// The rows of each state, made on demand from its found tracks and marks; the states of one index share a store,
// so a row shown again with the same marks is the row made before. Serial use only; the mutex guards a restarted
// chain against its old self.
class RowCache {
  public:
    TracksState stateOf(const Found& found, const std::optional<std::string>& currentTrackId,
                        const std::set<std::string>& favoriteIds, const std::set<std::string>& playlistIds,
                        bool isBuilding) {
        std::lock_guard lock(mutex_);
        if (!store_ || store_->index() != found.index)
            store_ = std::make_shared<TrackRowStore>(found.index);
        if (!marks_ || marks_->current != currentTrackId || marks_->favorites != favoriteIds ||
            marks_->playlist != playlistIds)
            marks_ = std::make_shared<const TrackMarks>(TrackMarks{currentTrackId, favoriteIds, playlistIds});
        return TracksState{.isLoading = isBuilding && !found.hasTracks,
                           .arrangement = found.arrangement,
                           .tracks = trackRowsOnDemand(store_, found.tracks, marks_),
                           .consoles = found.consoles,
                           .console = found.console,
                           .query = found.query};
    }

  private:
    std::mutex mutex_;  // guards everything below
    std::shared_ptr<TrackRowStore> store_;
    std::shared_ptr<const TrackMarks> marks_;
};

pc::Flow<TracksState> tracksStates(const std::shared_ptr<core::catalogdata::CatalogRepository>& catalog,
                                   const playback::api::PlaybackController& playback,
                                   core::userdata::FavoritesRepository& favorites,
                                   core::userdata::PlaylistRepository& playlist, const pc::DispatcherPtr& workers,
                                   const pc::Flow<TrackArrangement>& arrangement,
                                   const pc::Flow<std::optional<Console>>& console,
                                   const pc::Flow<std::string>& query) {
    auto indexes = std::make_shared<IndexCache>();
    auto index = pc::map(catalog->observeAllTracks(), [indexes](const core::catalogdata::TrackListings& listings) {
        return indexes->indexOf(listings);
    });
    auto orders = std::make_shared<OrderCache>();
    auto arranged = pc::combine(index, arrangement, console,
                                [orders](const IndexPtr& tracks, TrackArrangement by, std::optional<Console> only) {
                                    return arrange(*orders, tracks, by, only);
                                });
    // Per chain: once the whole index gave its first result, the early stage does nothing more.
    auto complete = std::make_shared<std::atomic<bool>>(false);
    // Read again when a catalog build starts or ends before the index is there.
    auto early =
        pc::combine(arrangement, console, query, catalog->observeIsBuilding(),
                    [catalog, complete](TrackArrangement by, std::optional<Console> only, const std::string& typed,
                                        bool) { return earlyFound(*catalog, *complete, by, only, typed); });
    auto found = earlyThenComplete(early, pc::combine(arranged, query, search), complete);
    auto favoriteSet = pc::map(favorites.favoriteTrackIds(), [](const std::vector<std::string>& ids) {
        return std::set<std::string>(ids.begin(), ids.end());
    });
    auto rows = std::make_shared<RowCache>();
    return pc::flowOn(
        pc::combine(found, detail::currentTrackIds(playback), favoriteSet, core::userdata::observeTrackIds(playlist),
                    catalog->observeIsBuilding(),
                    [rows](const Found& f, const std::optional<std::string>& current,
                           const std::set<std::string>& favorites, const std::set<std::string>& playlist,
                           bool building) { return rows->stateOf(f, current, favorites, playlist, building); }),
        workers);
}

}  // namespace

TracksViewModel::TracksViewModel(const std::shared_ptr<core::catalogdata::CatalogRepository>& catalog,
                                 std::shared_ptr<playback::api::PlaybackController> playback,
                                 std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                                 std::shared_ptr<core::userdata::PlaylistRepository> playlist,
                                 const pc::DispatcherPtr& listWorkers, pc::DispatcherPtr io)
    : playback_(std::move(playback)),
      favorites_(std::move(favorites)),
      playlist_(std::move(playlist)),
      io_(io ? std::move(io) : pc::Dispatchers::io()),
      states_(tracksStates(catalog, *playback_, *favorites_, *playlist_, listWorkers, arrangement_, console_, query_)) {
}

const pc::StateFlow<TracksState>& TracksViewModel::state() {
    if (!state_)
        state_.emplace(
            pc::stateIn(states_, viewModelScope(), pc::SharingStarted::WhileSubscribed(5000), TracksState{}));
    return *state_;
}

void TracksViewModel::onIntent(const TracksIntent& intent) {
    using I = TracksIntent;
    std::visit(platform::lang::Overloaded{
                   [&](const I::PlayTrack& i) {
                       auto queue = toPlaybackQueueFrom(state().value().tracks, i.trackId);
                       if (queue)
                           playback_->setQueue(std::move(*queue), 0, true);
                   },
                   [&](const I::Arrange& i) { arrangement_.setValue(i.arrangement); },
                   [&](const I::FilterByConsole& i) { console_.setValue(i.console); },
                   [&](const I::QueryChanged& i) { query_.setValue(i.query); },
                   [&](const I::ToggleFavorite& i) {
                       viewModelScope().launch(detail::toggleTrackFavorite(favorites_, i.trackId, io_));
                   },
                   [&](const I::TogglePlaylist& i) {
                       viewModelScope().launch(detail::toggleTrackInPlaylist(playlist_, i.trackId, io_));
                   },
               },
               intent.value);
}

}  // namespace orv::feature::library
