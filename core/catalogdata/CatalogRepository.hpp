#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/catalog/PlayableTrack.hpp"
#include "core/model/Console.hpp"
#include "core/model/Game.hpp"
#include "core/model/GameDetail.hpp"
#include "core/model/TrackListing.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Flow.hpp"

namespace orv::core::catalogdata {

using TrackIdSet = std::set<std::string>;
using GameIdSet = std::set<std::string>;
// Every listing of a delivery at once, shared: whoever keeps the newest listings (a combine, an index pointing into
// them) holds them without a copy.
using TrackListings = std::shared_ptr<const std::vector<model::TrackListing>>;
// Every game of a delivery at once, shared in the same way.
using Games = std::shared_ptr<const std::vector<model::Game>>;

// The read side of the catalog. Flows follow every committed catalog change and the app language; the
// get/contains calls block on catalog reads (call them off the main thread). Nothing found is no failure: an
// absent result or entry. Thread affinity: any thread.
class CatalogRepository {
  public:
    virtual ~CatalogRepository() = default;

    // Whether a music file with that SHA-256 (any letter case) is in the catalog.
    virtual bool containsFile(const std::string& sha256) = 0;
    // The games all of whose tracks are among `trackIds`; ids of no track play no part.
    virtual GameIdSet gamesWhollyAmong(const TrackIdSet& trackIds) = 0;
    // One game with its tracks and the files those tracks use (in order of first use).
    virtual std::optional<model::GameDetail> getGameDetail(const std::string& gameId) = 0;
    virtual std::optional<catalog::PlayableTrack> getPlayableTrack(const std::string& trackId) = 0;
    // One entry per given id, in the given order (an id given twice is answered twice).
    virtual std::vector<std::optional<catalog::PlayableTrack>> getPlayableTracks(
        const std::vector<std::string>& trackIds) = 0;
    // The systems of the games that have tracks, each once, in no particular order: what a list needs to offer its
    // console filter before all listings are read. This default answers none (a catalog without it offers no early
    // rows).
    virtual std::optional<std::vector<model::GameSystem>> getSystemsWithTracks();
    // A few of the listings observeAllTracks gives, in its order, among which are the first `count` of the tracks of
    // `console` (every console for none) when ordered by their titles as shown (`byTitle`; untitled tracks last, by
    // their game's title) or by their game's title as shown, as the lists fold and compare titles: what a list needs
    // to show its first rows before all listings are read. This default answers none.
    virtual std::vector<model::TrackListing> getFirstTrackListings(bool byTitle, std::optional<model::Console> console,
                                                                   std::size_t count);

    // Every track as a list entry, ordered by game title (without regard to case), game, position, song.
    virtual platform::concurrent::Flow<TrackListings> observeAllTracks() = 0;
    // One game with its tracks and every file of the game (ordered by file name); absent while it does not exist.
    virtual platform::concurrent::Flow<std::optional<model::GameDetail>> observeGameDetail(
        const std::string& gameId) = 0;
    // Every game, ordered by title (without regard to case), then id.
    virtual platform::concurrent::Flow<Games> observeGames() = 0;
    // Whether the catalog is being built; the current state first, then every change.
    virtual platform::concurrent::Flow<bool> observeIsBuilding() = 0;
    // The tracks that have a title of their own or a localized one.
    virtual platform::concurrent::Flow<std::vector<model::TrackListing>> observeSearchableTracks() = 0;
    // Whether the catalog cannot be read now (the file is locked by another program, unreadable, the disk full):
    // the flows above then wait, trying again by themselves. The current state first, then every change. This
    // default is always false.
    virtual platform::concurrent::Flow<bool> observeCannotRead();
};

// gamesWhollyAmong kept current over a flow of track-id sets: worked out on `work` for each new set (an answer
// for an older set is dropped once a newer one came) and again when a catalog build starts or ends or the catalog
// reads again after failing (an answer that fails to be worked out leaves the last one standing); equal answers in a
// row are emitted once.
platform::concurrent::Flow<GameIdSet> observeGamesWhollyAmong(std::shared_ptr<CatalogRepository> repository,
                                                              platform::concurrent::Flow<TrackIdSet> trackIdSets,
                                                              platform::concurrent::DispatcherPtr work);

}  // namespace orv::core::catalogdata
