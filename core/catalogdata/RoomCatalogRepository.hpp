#pragma once

#include <memory>
#include <string>

#include "core/catalog/CatalogNames.hpp"
#include "core/catalogdata/CatalogRepository.hpp"
#include "core/database/CatalogDao.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::core::catalogdata {

namespace detail {
class KeptListings;
}

// The catalog repository over catalog.db's queries. Every call starts from the database and the current language.
// Its list and detail flows do their grouping and mapping on `dispatcher` and hand results to the collector's
// dispatcher; observeIsBuilding runs wholly on the collector's. The names, the games and every track's listing are
// each read and mapped once for all who collect them at a time, and held only while someone does: a collector that
// joins gets the newest list first. Every track's listing is made from each row as it is read, and the listings made
// last come again, not read anew, to a collection that starts while someone holds them and the catalog is unchanged.
// Building it starts no work. Thread affinity: any thread.
class RoomCatalogRepository final : public CatalogRepository {
  public:
    // `language`: the app language tag (always holding a value); `failingQueries`: how many of the database's
    // observed queries fail now (none when left out).
    RoomCatalogRepository(
        std::shared_ptr<database::CatalogDao> dao, platform::concurrent::StateFlow<std::string> language,
        platform::concurrent::DispatcherPtr dispatcher,
        platform::concurrent::StateFlow<int> failingQueries = platform::concurrent::MutableStateFlow<int>(0));

    bool containsFile(const std::string& sha256) override;
    GameIdSet gamesWhollyAmong(const TrackIdSet& trackIds) override;
    std::optional<model::GameDetail> getGameDetail(const std::string& gameId) override;
    std::optional<catalog::PlayableTrack> getPlayableTrack(const std::string& trackId) override;
    std::vector<std::optional<catalog::PlayableTrack>> getPlayableTracks(
        const std::vector<std::string>& trackIds) override;
    std::optional<std::vector<model::GameSystem>> getSystemsWithTracks() override;
    std::vector<model::TrackListing> getFirstTrackListings(bool byTitle, std::optional<model::Console> console,
                                                           std::size_t count) override;
    platform::concurrent::Flow<TrackListings> observeAllTracks() override;
    platform::concurrent::Flow<std::optional<model::GameDetail>> observeGameDetail(const std::string& gameId) override;
    platform::concurrent::Flow<Games> observeGames() override;
    platform::concurrent::Flow<bool> observeIsBuilding() override;
    platform::concurrent::Flow<std::vector<model::TrackListing>> observeSearchableTracks() override;
    platform::concurrent::Flow<bool> observeCannotRead() override;

  private:
    using NamesPtr = std::shared_ptr<const catalog::CatalogNames>;

    catalog::CatalogNames namesOf(const std::string& gameId);
    std::vector<model::Composer> composersOf(const std::vector<database::ComposerEntity>& composers,
                                             const catalog::CatalogNames& names);

    std::shared_ptr<database::CatalogDao> dao_;
    platform::concurrent::StateFlow<std::string> language_;
    platform::concurrent::DispatcherPtr dispatcher_;
    platform::concurrent::StateFlow<int> failingQueries_;
    // Shared: one collection of the five sources however many flows use them, while any does.
    platform::concurrent::Flow<NamesPtr> names_;
    // Shared likewise: the games and every track's listing are read and mapped once for all their collectors.
    platform::concurrent::Flow<Games> games_;
    std::shared_ptr<detail::KeptListings> keptListings_;
    platform::concurrent::Flow<TrackListings> allTracks_;
};

// The repository over the catalog database's own DAO (the database is kept alive with it).
std::shared_ptr<CatalogRepository> createCatalogRepository(std::shared_ptr<database::CatalogDatabase> database,
                                                           platform::concurrent::StateFlow<std::string> language,
                                                           platform::concurrent::DispatcherPtr dispatcher);

}  // namespace orv::core::catalogdata
