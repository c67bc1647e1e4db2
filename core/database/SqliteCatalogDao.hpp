/*
 * Declares catalog reads, change streams and writes that share one Database handle. Lookups return
 * rows by value, with an empty optional where a single row may be absent, while the observe
 * methods return a Flow, so results arrive over time instead of once. The insert and delete
 * methods are the steps from which replaceCatalog builds a whole replacement in one transaction; a
 * caller that runs them one by one does not get that grouping.
 */
#pragma once

#include <memory>

#include "core/database/CatalogDao.hpp"
#include "core/database/Database.hpp"

namespace orv::core::database {

// CatalogDao over catalog.db: fixed statements, each prepared for one call. replaceCatalog runs the interface's
// body in one write transaction; the inserts and deletes it calls join it as savepoints.
// Thread affinity: any thread (calls block; run them on the IO pool). No state of its own. Not final: tests
// derive from it to record the calls replaceCatalog makes.
class SqliteCatalogDao : public CatalogDao {
  public:
    // Takes shared ownership, so several DAOs can hold the same database. Being explicit, it keeps
    // a bare pointer from turning into a DAO by accident.
    explicit SqliteCatalogDao(std::shared_ptr<Database> database);

    int32_t countSources(const std::string& sha256) override;
    std::vector<GameTrackCount> countTracksOfGames(const IdList& gameIds) override;
    void deleteComposerNames() override;
    void deleteComposers() override;
    void deleteDevelopers() override;
    void deleteGameAliases() override;
    void deleteGameComposers() override;
    void deleteGameLocalizations() override;
    void deleteGames() override;
    void deleteMeta(const std::string& key) override;
    void deletePublishers() override;
    void deleteSources() override;
    void deleteTrackLocalizations() override;
    void deleteTracks() override;
    std::vector<ComposerNameEntity> getComposerNames(const std::string& gameId) override;
    std::vector<ComposerEntity> getComposers(const std::string& gameId) override;
    std::vector<GameAliasEntity> getGameAliases(const std::string& gameId) override;
    IdList getGameIdsOfTracks(const IdList& trackIds) override;
    std::vector<GameLocalizationEntity> getGameLocalizations(const IdList& gameIds) override;
    std::optional<GameRow> getGameRow(const std::string& gameId) override;
    // The optional lets a caller tell an absent key from a key whose stored text is empty.
    std::optional<std::string> getMeta(const std::string& key) override;
    std::optional<SoundtrackSourceEntity> getSource(const std::string& sourceId) override;
    std::vector<SoundtrackSourceEntity> getSourcesById(const IdList& sourceIds) override;
    std::vector<SoundtrackSourceEntity> getSourcesOfGames(const IdList& gameIds) override;
    std::optional<TrackEntity> getTrack(const std::string& trackId) override;
    std::vector<TrackLocalizationEntity> getTrackLocalizations(const IdList& gameIds) override;
    std::vector<TrackEntity> getTracks(const std::string& gameId) override;
    std::vector<TrackEntity> getTracksById(const IdList& trackIds) override;
    std::vector<TrackListingRow> getFirstTrackListings(const FirstTracksAsked& asked) override;
    SharedTrackListings getTrackListings(const ListingOfRow& listingOf) override;
    std::vector<std::string> getSystemsWithTracks() override;
    // The inserts borrow their rows by const reference and return nothing, so a failure can reach
    // the caller only as an exception.
    void insertComposerNames(const std::vector<ComposerNameEntity>& rows) override;
    void insertComposers(const std::vector<ComposerEntity>& rows) override;
    void insertDevelopers(const std::vector<DeveloperEntity>& rows) override;
    void insertGameAliases(const std::vector<GameAliasEntity>& rows) override;
    void insertGameComposers(const std::vector<GameComposerEntity>& rows) override;
    void insertGameLocalizations(const std::vector<GameLocalizationEntity>& rows) override;
    void insertGames(const std::vector<GameEntity>& rows) override;
    void insertPublishers(const std::vector<PublisherEntity>& rows) override;
    void insertSources(const std::vector<SoundtrackSourceEntity>& rows) override;
    void insertTrackLocalizations(const std::vector<TrackLocalizationEntity>& rows) override;
    void insertTracks(const std::vector<TrackEntity>& rows) override;
    Flow<std::vector<ComposerNameEntity>> observeComposerNames() override;
    Flow<std::vector<ComposerEntity>> observeComposers(const std::string& gameId) override;
    Flow<std::vector<GameAliasEntity>> observeGameAliases() override;
    Flow<GameComposerRows> observeGameComposers() override;
    Flow<std::vector<GameLocalizationEntity>> observeGameLocalizations() override;
    // The optional inside the Flow lets an absent game be reported as a value rather than by
    // ending the stream.
    Flow<std::optional<GameRow>> observeGameRow(const std::string& gameId) override;
    Flow<GameRows> observeGameRows() override;
    Flow<std::optional<std::string>> observeMeta(const std::string& key) override;
    Flow<std::vector<SoundtrackSourceEntity>> observeSources(const std::string& gameId) override;
    Flow<TrackListingRows> observeTitledTrackListings() override;
    Flow<std::uint64_t> observeTrackListingChanges() override;
    Flow<std::vector<TrackLocalizationEntity>> observeTrackLocalizations() override;
    Flow<std::vector<TrackEntity>> observeTracks(const std::string& gameId) override;
    void putMeta(const CatalogMetaEntity& entry) override;
    void replaceCatalog(const CatalogContents& contents) override;
    void updateCatalog(const CatalogContents& contents) override;
    // Takes the ids to drop and the new rows in one call, so a caller need not pair two separate
    // writes.
    CatalogSize replaceGames(const IdList& gamesGone, const CatalogContents& games) override;
    // The rvalue parameter lets the callback move an entity's contents out instead of copying
    // them, and the caller gets no vector of all rows to hold.
    void forEachScannedFile(const std::function<void(ScannedFileEntity&&)>& row) override;
    std::vector<ScannedFileEntity> getScannedFiles(const IdList& fileNames) override;
    IdList getScannedFilesWithoutSource() override;
    void putScannedFiles(const std::vector<ScannedFileEntity>& rows, const IdList& gone) override;

  private:
    // Takes statement text alone, with no values to bind, so it fits statements without
    // placeholders; deleteMeta has a key to match.
    void deleteAll(const char* sql);

    // Shared ownership keeps the database alive for this DAO even when its creator lets go of its
    // own pointer.
    std::shared_ptr<Database> database_;
};

}  // namespace orv::core::database
