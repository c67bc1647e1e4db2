#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/CatalogEntities.hpp"
#include "core/model/TrackListing.hpp"
#include "platform/concurrent/Flow.hpp"

namespace orv::core::database {

template <typename T>
using Flow = platform::concurrent::Flow<T>;
using IdList = std::vector<std::string>;
// What a list shows of one listing row, made on the reading thread as the row is read.
using ListingOfRow = std::function<model::TrackListing(TrackListingRow&&)>;
using SharedTrackListings = std::shared_ptr<const std::vector<model::TrackListing>>;

// How many games and tracks the catalog holds.
struct CatalogSize {
    std::int64_t games = 0;
    std::int64_t tracks = 0;
    bool operator==(const CatalogSize&) const = default;
};

// The one way into catalog.db. Every call other than observe... is blocking: run it on the IO pool. Reads see
// committed data; each insert/delete/meta write is a transaction of its own, or joins the transaction that is
// open on the calling thread. observe... flows run their query when collected and again after each commit that
// changed one of their tables. Thread affinity: any thread.
class CatalogDao {
  public:
    // Tracks and track localizations are written in calls of at most this many records.
    static constexpr size_t INSERT_CHUNK = 250;

    virtual ~CatalogDao() = default;

    virtual int32_t countSources(const std::string& sha256) = 0;
    virtual std::vector<GameTrackCount> countTracksOfGames(const IdList& gameIds) = 0;
    virtual void deleteComposerNames() = 0;
    virtual void deleteComposers() = 0;
    virtual void deleteDevelopers() = 0;
    virtual void deleteGameAliases() = 0;
    virtual void deleteGameComposers() = 0;
    virtual void deleteGameLocalizations() = 0;
    virtual void deleteGames() = 0;
    virtual void deleteMeta(const std::string& key) = 0;
    virtual void deletePublishers() = 0;
    virtual void deleteSources() = 0;
    virtual void deleteTrackLocalizations() = 0;
    virtual void deleteTracks() = 0;
    virtual std::vector<ComposerNameEntity> getComposerNames(const std::string& gameId) = 0;
    virtual std::vector<ComposerEntity> getComposers(const std::string& gameId) = 0;
    virtual std::vector<GameAliasEntity> getGameAliases(const std::string& gameId) = 0;
    virtual IdList getGameIdsOfTracks(const IdList& trackIds) = 0;
    // The localizations of the games `gameIds` (at most MAX_BOUND_IDS of them).
    virtual std::vector<GameLocalizationEntity> getGameLocalizations(const IdList& gameIds) = 0;
    virtual std::optional<GameRow> getGameRow(const std::string& gameId) = 0;
    virtual std::optional<std::string> getMeta(const std::string& key) = 0;
    virtual std::optional<SoundtrackSourceEntity> getSource(const std::string& sourceId) = 0;
    virtual std::vector<SoundtrackSourceEntity> getSourcesById(const IdList& sourceIds) = 0;
    // The sources of the games `gameIds` (at most MAX_BOUND_IDS of them), in no particular order.
    virtual std::vector<SoundtrackSourceEntity> getSourcesOfGames(const IdList& gameIds) = 0;
    virtual std::optional<TrackEntity> getTrack(const std::string& trackId) = 0;
    // The localizations of the tracks of the games `gameIds` (at most MAX_BOUND_IDS of them).
    virtual std::vector<TrackLocalizationEntity> getTrackLocalizations(const IdList& gameIds) = 0;
    virtual std::vector<TrackEntity> getTracks(const std::string& gameId) = 0;
    virtual std::vector<TrackEntity> getTracksById(const IdList& trackIds) = 0;
    // The listing rows, in the order of getTrackListings, of the first `asked.count` of the tracks `asked` names
    // under its order (read through the title keys' indices; equal keys in the order of getTrackListings) among
    // those whose shown title and game title no localization changes, and of every other track (a track with a
    // localized title, a track of a game with a localized title), whose place the stored keys cannot tell.
    virtual std::vector<TrackListingRow> getFirstTrackListings(const FirstTracksAsked& asked) = 0;
    // Every track's listing, in game order (title ignoring case, then id), each game's tracks by position and subsong
    // index, equal ones as stored; each row is made into its listing by `listingOf` as it is read, so the rows are
    // never all held beside the listings.
    virtual SharedTrackListings getTrackListings(const ListingOfRow& listingOf) = 0;
    // The stored system of every game that has tracks, each once, in no particular order.
    virtual std::vector<std::string> getSystemsWithTracks() = 0;
    virtual void insertComposerNames(const std::vector<ComposerNameEntity>& rows) = 0;
    virtual void insertComposers(const std::vector<ComposerEntity>& rows) = 0;
    virtual void insertDevelopers(const std::vector<DeveloperEntity>& rows) = 0;
    virtual void insertGameAliases(const std::vector<GameAliasEntity>& rows) = 0;
    virtual void insertGameComposers(const std::vector<GameComposerEntity>& rows) = 0;
    virtual void insertGameLocalizations(const std::vector<GameLocalizationEntity>& rows) = 0;
    virtual void insertGames(const std::vector<GameEntity>& rows) = 0;
    virtual void insertPublishers(const std::vector<PublisherEntity>& rows) = 0;
    virtual void insertSources(const std::vector<SoundtrackSourceEntity>& rows) = 0;
    virtual void insertTrackLocalizations(const std::vector<TrackLocalizationEntity>& rows) = 0;
    virtual void insertTracks(const std::vector<TrackEntity>& rows) = 0;
    virtual Flow<std::vector<ComposerNameEntity>> observeComposerNames() = 0;
    virtual Flow<std::vector<ComposerEntity>> observeComposers(const std::string& gameId) = 0;
    virtual Flow<std::vector<GameAliasEntity>> observeGameAliases() = 0;
    virtual Flow<GameComposerRows> observeGameComposers() = 0;
    virtual Flow<std::vector<GameLocalizationEntity>> observeGameLocalizations() = 0;
    virtual Flow<std::optional<GameRow>> observeGameRow(const std::string& gameId) = 0;
    virtual Flow<GameRows> observeGameRows() = 0;
    virtual Flow<std::optional<std::string>> observeMeta(const std::string& key) = 0;
    virtual Flow<std::vector<SoundtrackSourceEntity>> observeSources(const std::string& gameId) = 0;
    virtual Flow<TrackListingRows> observeTitledTrackListings() = 0;
    // How often what getTrackListings reads changed (Database::changesOf): the count at once, then after every commit
    // that touched the tracks or the games. Equal counts: the same listings.
    virtual Flow<std::uint64_t> observeTrackListingChanges() = 0;
    virtual Flow<std::vector<TrackLocalizationEntity>> observeTrackLocalizations() = 0;
    virtual Flow<std::vector<TrackEntity>> observeTracks(const std::string& gameId) = 0;
    virtual void putMeta(const CatalogMetaEntity& entry) = 0;

    // Replaces the whole catalog (catalog_meta and the remembered scans stay): deletes children before parents, then
    // inserts parents before children. This body holds the order; the database's implementation runs it in one
    // transaction, with the digest of every game's rows (see updateCatalog).
    virtual void replaceCatalog(const CatalogContents& contents);
    // Brings the catalog to `contents`, leaving the rows that stay as they are: the rows of each game (the game and
    // its credits, sources, tracks, titles and aliases) are told apart by a digest kept with the catalog, and only
    // the games whose digest changed or that are gone are deleted and written anew; publishers, developers, composers
    // and composer names are compared row by row. What it leaves equals what replaceCatalog(contents) would; it runs
    // replaceCatalog when the kept digests do not cover every game (a catalog written before them) or most games
    // changed. One transaction.
    virtual void updateCatalog(const CatalogContents& contents) = 0;
    // Replaces the games `gamesGone` (each with all its rows) by the games of `games`, whose shared rows are those
    // its games name: a composer already there keeps its row and localized names, and a composer that the games gone
    // named and no game names any longer goes with its names. The digests of the games gone go and those of the new
    // ones are kept. One transaction; gives the size of the catalog after it.
    virtual CatalogSize replaceGames(const IdList& gamesGone, const CatalogContents& games) = 0;

    // Hands every remembered scan to `row`, one after the other, in no particular order.
    virtual void forEachScannedFile(const std::function<void(ScannedFileEntity&&)>& row) = 0;
    // The remembered scans of those of `fileNames` that have one, in no particular order. One statement: the caller
    // keeps the list within MAX_BOUND_IDS.
    virtual std::vector<ScannedFileEntity> getScannedFiles(const IdList& fileNames) = 0;
    // The names of the remembered scans of files a decoder read whose checksum no source of the catalog holds: scans
    // kept without the games they stand for. In no particular order.
    virtual IdList getScannedFilesWithoutSource() = 0;
    // Keeps the rows, replacing those of the same file names, and forgets the scans of `gone`; one transaction.
    virtual void putScannedFiles(const std::vector<ScannedFileEntity>& rows, const IdList& gone) = 0;
};

}  // namespace orv::core::database
