#include "core/database/SqliteCatalogDao.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>

#include "core/catalog/SearchText.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/database/detail/FirstTracksStatements.hpp"
#include "core/database/tests/CatalogFixtures.hpp"
#include "core/database/tests/DatabaseTesting.hpp"
#include "platform/text/Utf16.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::database {
namespace {

using testing::Collected;
using testing::smallCatalog;

// Records the chunk sizes that replaceCatalog hands to the chunked inserts.
class RecordingDao : public SqliteCatalogDao {
  public:
    using SqliteCatalogDao::SqliteCatalogDao;
    std::vector<size_t> trackCalls, trackLocalizationCalls;

    void insertTracks(const std::vector<TrackEntity>& rows) override {
        trackCalls.push_back(rows.size());
        SqliteCatalogDao::insertTracks(rows);
    }
    void insertTrackLocalizations(const std::vector<TrackLocalizationEntity>& rows) override {
        trackLocalizationCalls.push_back(rows.size());
        SqliteCatalogDao::insertTrackLocalizations(rows);
    }
};

// A listing that keeps what its row tells of the track and the game (every system shown as the NES).
model::TrackListing listingOfRow(TrackListingRow&& row) {
    return {{.id = std::move(row.track.id),
             .gameId = std::move(row.track.gameId),
             .sourceId = std::move(row.track.sourceId),
             .subsongIndex = row.track.subsongIndex,
             .position = row.track.position,
             .title = std::move(row.track.title),
             .lengthMs = row.track.lengthMs,
             .fadeMs = row.track.fadeMs},
            std::move(row.gameTitle),
            std::move(row.gameArtwork),
            model::GameSystem::NES};
}

class CatalogDaoTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    std::shared_ptr<CatalogDatabase> catalog = createCatalogDatabase(dir / "catalog.db");
    CatalogDao& dao = catalog->catalogDao();

    int64_t count(const std::string& table) {
        return catalog->database()->read(
            [&](Connection& c) { return c.execAndGet("SELECT COUNT(*) FROM " + table).getInt64(); });
    }
};

// Every row of the catalog's tables with its rowid (the place it was written), each table in rowid order.
std::map<std::string, std::vector<std::string>> rowsWithPlaces(CatalogDatabase& catalog) {
    std::map<std::string, std::vector<std::string>> rows;
    catalog.database()->read([&rows](Connection& c) {
        for (const char* table :
             {"publisher", "developer", "composer", "game", "game_composer", "soundtrack_source", "track",
              "game_localization", "game_alias", "track_localization", "composer_name", "game_digest"}) {
            SQLite::Statement statement(c, std::string("SELECT rowid, * FROM ") + table + " ORDER BY rowid");
            while (statement.executeStep()) {
                std::string row;
                for (int i = 0; i < statement.getColumnCount(); ++i)
                    row +=
                        (statement.getColumn(i).isNull() ? std::string("NULL") : statement.getColumn(i).getString()) +
                        "|";
                rows[table].push_back(row);
            }
        }
    });
    return rows;
}

// Without the places: what the rows hold, sorted.
std::map<std::string, std::vector<std::string>> rowsOnly(std::map<std::string, std::vector<std::string>> rows) {
    for (auto& [table, list] : rows) {
        for (std::string& row : list)
            row = row.substr(row.find('|') + 1);
        std::sort(list.begin(), list.end());
    }
    return rows;
}

// updateCatalog leaves what replaceCatalog would, and rewrites only what changed: an unchanged game keeps its rows
// where they were written, a renamed publisher or composer stays in place under its id.
TEST_F(CatalogDaoTest, updateCatalogLeavesWhatAReplacementWouldAndKeepsUnchangedRowsInPlace) {
    CatalogContents before = smallCatalog(3);
    before.games.push_back({"g3", "Gamma", "GB", 1995, "pub", std::nullopt, std::nullopt});
    before.sources.push_back(
        {"s3", "g3", "c.gbs", std::string(64, 'c'), "GBS", "c.gbs", std::nullopt, std::nullopt, false});
    before.tracks.push_back({"s3:0", "g3", "s3", 0, 1, "Intro", std::nullopt, std::nullopt, std::nullopt});
    dao.replaceCatalog(before);
    const auto placesBefore = rowsWithPlaces(*catalog);

    CatalogContents after = before;
    after.publishers[0].name = "PUBLISHER";      // renamed under its id; g1 and g3 point at it
    after.composers[0].name = "The Composer";    // renamed; g1 credits it
    after.composerNames[0].name = "作曲家さん";  // a composer name changed
    after.tracks[1].title = "Changed";           // g1 changed
    after.games.erase(after.games.begin() + 1);  // g2 gone
    after.sources.erase(after.sources.begin() + 1);
    after.games.push_back({"g4", "Delta", "MD", std::nullopt, std::nullopt, "dev2", std::nullopt});
    after.developers.push_back({"dev2", "Other"});
    after.sources.push_back(
        {"s4", "g4", "d.vgm", std::string(64, 'd'), "VGM", "d.vgm", std::nullopt, std::nullopt, false});
    dao.updateCatalog(after);

    auto replaced = createCatalogDatabase(dir / "replaced.db");
    replaced->catalogDao().replaceCatalog(after);
    const auto placesAfter = rowsWithPlaces(*catalog);
    EXPECT_EQ(rowsOnly(placesAfter), rowsOnly(rowsWithPlaces(*replaced)));
    const auto keptInPlace = [&](const std::string& table, const std::string& row) {
        const auto& rows = placesAfter.at(table);
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    // g3 and its source and track as they were written; the publisher row where it was, renamed.
    for (const char* table : {"soundtrack_source", "track"})
        for (const std::string& row : placesBefore.at(table))
            if (row.find("|g3|") != std::string::npos)
                EXPECT_TRUE(keptInPlace(table, row)) << row;
    EXPECT_TRUE(keptInPlace("game", placesBefore.at("game")[2])) << placesBefore.at("game")[2];
    EXPECT_EQ(placesAfter.at("publisher"), std::vector<std::string>{"1|pub|PUBLISHER|"});

    // A catalog written before the digests were kept (none for its games) is replaced whole.
    catalog->database()->write([](Connection& c) { c.exec("DELETE FROM game_digest"); });
    dao.updateCatalog(before);
    auto again = createCatalogDatabase(dir / "again.db");
    again->catalogDao().replaceCatalog(before);
    EXPECT_EQ(rowsOnly(rowsWithPlaces(*catalog)), rowsOnly(rowsWithPlaces(*again)));
}

TEST_F(CatalogDaoTest, replaceCatalogWritesTracksInChunksOf250) {
    RecordingDao recording(catalog->database());
    struct Case {
        int tracks;
        std::vector<size_t> calls;
    };
    for (auto& [tracks, calls] : {Case{251, {250, 1}}, Case{600, {250, 250, 100}}, Case{250, {250}}, Case{0, {}}}) {
        SCOPED_TRACE(tracks);
        recording.trackCalls.clear();
        recording.replaceCatalog(smallCatalog(tracks));
        EXPECT_EQ(recording.trackCalls, calls);
        EXPECT_EQ(count("track"), tracks);
    }
}

TEST_F(CatalogDaoTest, aFailingReplacementLeavesThePreviousCatalogWhole) {
    dao.putMeta({"seed_fingerprint", "f"});
    dao.replaceCatalog(smallCatalog());
    auto before = dao.getTracks("g1");
    auto duplicateGame = smallCatalog(5);
    duplicateGame.games.push_back(duplicateGame.games[0]);
    auto orphanTrack = smallCatalog(5);
    orphanTrack.tracks.push_back(
        {"x:0", "g1", "missing-source", 0, 9, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    for (auto* contents : {&duplicateGame, &orphanTrack}) {
        EXPECT_THROW(dao.replaceCatalog(*contents), SQLite::Exception);
        EXPECT_EQ(dao.getTracks("g1"), before);
        EXPECT_EQ(count("game"), 2);
        EXPECT_EQ(count("composer_name"), 1);
        EXPECT_EQ(count("track_localization"), 1);
    }
    dao.replaceCatalog(CatalogContents{});
    for (const char* table : {"publisher", "developer", "composer", "game", "game_composer", "soundtrack_source",
                              "track", "game_localization", "game_alias", "track_localization", "composer_name"}) {
        EXPECT_EQ(count(table), 0) << table;
    }
    EXPECT_EQ(dao.getMeta("seed_fingerprint"), "f");
}

TEST_F(CatalogDaoTest, metaEntriesUpsertAndDelete) {
    EXPECT_EQ(dao.getMeta("k"), std::nullopt);
    dao.putMeta({"k", "one"});
    dao.putMeta({"k", "two"});
    EXPECT_EQ(dao.getMeta("k"), "two");
    EXPECT_EQ(count("catalog_meta"), 1);
    dao.deleteMeta("absent");
    dao.deleteMeta("k");
    EXPECT_EQ(dao.getMeta("k"), std::nullopt);
}

TEST_F(CatalogDaoTest, observeMetaEmitsAbsentThenTheStoredValue) {
    Collected<std::optional<std::string>> values(dao.observeMeta("seed_in_progress"));
    ASSERT_EQ(values.waitFor(1).size(), 1u);
    dao.putMeta({"seed_in_progress", "1"});
    EXPECT_EQ(values.waitFor(2), (std::vector<std::optional<std::string>>{std::nullopt, "1"}));
}

TEST_F(CatalogDaoTest, idListReads) {
    dao.replaceCatalog(smallCatalog(3));
    EXPECT_TRUE(dao.getTracksById({}).empty());
    EXPECT_TRUE(dao.getSourcesById({}).empty());
    EXPECT_TRUE(dao.getSourcesOfGames({}).empty());
    EXPECT_TRUE(dao.getGameIdsOfTracks({}).empty());
    EXPECT_TRUE(dao.countTracksOfGames({}).empty());
    EXPECT_EQ(dao.getGameIdsOfTracks({"s1:0", "s1:2", "nope"}), (IdList{"g1", "g1"}));
    EXPECT_EQ(dao.countTracksOfGames({"g1", "g2", "nope"}), (std::vector<GameTrackCount>{{"g1", 3}}));
    EXPECT_EQ(dao.getTracksById({"s1:1"}).at(0).lengthMs, 1001);
    auto sources = dao.getSourcesById({"s2"});
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0], smallCatalog().sources[1]);
    EXPECT_EQ(dao.getSourcesOfGames({"g2", "nope"}), sources);
    EXPECT_EQ(dao.countSources(std::string(64, 'a')), 1);
    EXPECT_EQ(dao.countSources(std::string(64, 'c')), 0);
}

TEST_F(CatalogDaoTest, singleReadsGiveWholeRecords) {
    auto contents = smallCatalog(2);
    dao.replaceCatalog(contents);
    auto g1 = dao.getGameRow("g1");
    ASSERT_TRUE(g1);
    EXPECT_EQ(*g1, (GameRow{contents.games[0], "Publisher", "Developer", 2}));
    EXPECT_EQ(dao.getGameRow("g2"), (GameRow{contents.games[1], std::nullopt, std::nullopt, 0}));
    EXPECT_EQ(dao.getGameRow("none"), std::nullopt);
    EXPECT_EQ(dao.getTrack("s1:1"), contents.tracks[1]);
    EXPECT_EQ(dao.getSource("s1"), contents.sources[0]);
    EXPECT_EQ(dao.getTracks("g1"), contents.tracks);
    EXPECT_EQ(dao.getComposers("g1"), contents.composers);
    EXPECT_EQ(dao.getComposerNames("g1"), contents.composerNames);
    EXPECT_EQ(dao.getGameLocalizations({"g1"}), contents.gameLocalizations);
    EXPECT_EQ(dao.getGameAliases("g1"), contents.gameAliases);
    EXPECT_EQ(dao.getTrackLocalizations({"g1"}), contents.trackLocalizations);
}

// The localizations of several games at once are each game's own, in the order a read of the game alone gives.
TEST_F(CatalogDaoTest, localizationsOfSeveralGamesAreEachGamesOwn) {
    auto contents = smallCatalog(2);
    contents.games.push_back({"g3", "Gamma", "GB", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    contents.sources.push_back(
        {"s3", "g3", "c.gbs", std::string(64, 'c'), "GBS", "c.gbs", std::nullopt, std::nullopt, true});
    contents.tracks.push_back({"s3:0", "g3", "s3", 0, 1, "Gamma", std::nullopt, std::nullopt, std::nullopt});
    contents.tracks.push_back({"s3:1", "g3", "s3", 1, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    contents.gameLocalizations = {{"g3", "zh-TW", "Ga"}, {"g1", "ja", "a"}, {"g3", "de", "Gd"}, {"g3", "ja", "Gj"}};
    contents.trackLocalizations = {
        {"s3:1", "ja", "1j"}, {"s1:0", "ja", "0j"}, {"s3:0", "ko", "0k"}, {"s3:1", "de", "1d"}, {"s3:0", "de", "0d"}};
    dao.replaceCatalog(contents);
    auto gamesOf = [](const std::vector<GameLocalizationEntity>& rows, const std::string& gameId) {
        std::vector<GameLocalizationEntity> own;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(own),
                     [&](const auto& r) { return r.gameId == gameId; });
        return own;
    };
    auto tracksOf = [](const std::vector<TrackLocalizationEntity>& rows, const std::string& prefix) {
        std::vector<TrackLocalizationEntity> own;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(own),
                     [&](const auto& r) { return r.trackId.starts_with(prefix); });
        return own;
    };
    const auto games = dao.getGameLocalizations({"g3", "none", "g1", "g2"});
    const auto tracks = dao.getTrackLocalizations({"g3", "none", "g1", "g2"});
    EXPECT_EQ(games.size(), 4u);
    EXPECT_EQ(tracks.size(), 5u);
    EXPECT_EQ(gamesOf(games, "g3"), dao.getGameLocalizations({"g3"}));
    EXPECT_EQ(gamesOf(games, "g1"), dao.getGameLocalizations({"g1"}));
    EXPECT_EQ(tracksOf(tracks, "s3:"), dao.getTrackLocalizations({"g3"}));
    EXPECT_EQ(tracksOf(tracks, "s1:"), dao.getTrackLocalizations({"g1"}));
    EXPECT_EQ(dao.getGameLocalizations({"g3"}),
              (std::vector<GameLocalizationEntity>{{"g3", "de", "Gd"}, {"g3", "ja", "Gj"}, {"g3", "zh-TW", "Ga"}}));
    EXPECT_TRUE(dao.getGameLocalizations({}).empty());
    EXPECT_TRUE(dao.getTrackLocalizations({"g2"}).empty());
}

// The systems with tracks are those of the plain question (every game asked whether it has tracks), over catalogs
// where a system's first stored game has no tracks, where none of a system's games has, without tracks and empty.
TEST_F(CatalogDaoTest, theSystemsWithTracksAreThoseOfGamesWithTracks) {
    struct Game {
        const char* system;
        int tracks;
    };
    struct Case {
        const char* name;
        std::vector<Game> games;
        IdList systems;
    };
    const Case cases[] = {
        {"interleaved", {{"NES", 1}, {"GB", 2}, {"NES", 1}, {"SNES", 1}, {"GB", 0}}, {"GB", "NES", "SNES"}},
        {"first game without tracks", {{"GB", 0}, {"NES", 0}, {"GB", 0}, {"NES", 3}}, {"NES"}},
        {"a system without tracks", {{"MD", 0}, {"PCE", 1}, {"MD", 0}}, {"PCE"}},
        {"no tracks", {{"NES", 0}, {"GB", 0}}, {}},
        {"no games", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogContents contents;
        for (std::size_t g = 0; g < c.games.size(); ++g) {
            const std::string id = "g" + std::to_string(g);
            const std::string source = "s" + std::to_string(g);
            contents.games.push_back(
                {id, id, c.games[g].system, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
            contents.sources.push_back(
                {source, id, id + ".nsf", std::string(64, 'a'), "NSF", id + ".nsf", std::nullopt, std::nullopt, true});
            for (int t = 0; t < c.games[g].tracks; ++t) {
                contents.tracks.push_back({source + ":" + std::to_string(t), id, source, t, t, std::nullopt,
                                           std::nullopt, std::nullopt, std::nullopt});
            }
        }
        dao.replaceCatalog(contents);
        IdList systems = dao.getSystemsWithTracks();
        std::sort(systems.begin(), systems.end());
        EXPECT_EQ(systems, c.systems);
        IdList plain = catalog->database()->read([](Connection& connection) {
            IdList names;
            SQLite::Statement all(connection,
                                  "SELECT DISTINCT g.system FROM game g WHERE EXISTS "
                                  "(SELECT 1 FROM track t WHERE t.gameId = g.id) ORDER BY g.system");
            while (all.executeStep())
                names.push_back(all.getColumn(0).getString());
            return names;
        });
        EXPECT_EQ(systems, plain);
    }
}

TEST_F(CatalogDaoTest, listingsOrderAndFilter) {
    auto contents = smallCatalog(2);
    // Titles equal but for ASCII case sort by id.
    contents.games.push_back({"g0", "ALPHA", "NES", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    contents.tracks[1].title = "Titled";
    dao.replaceCatalog(contents);

    Collected<GameRows> rows(dao.observeGameRows());
    auto games = *rows.waitFor(1).at(0);
    std::vector<std::string> ids;
    std::vector<int32_t> counts;
    for (auto& row : games) {
        ids.push_back(row.game.id);
        counts.push_back(row.trackCount);
        // The whole list counts the tracks as a game's own row does.
        EXPECT_EQ(row, dao.getGameRow(row.game.id)) << row.game.id;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"g0", "g1", "g2"}));
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 2, 0}));

    const auto all = *dao.getTrackListings(listingOfRow);
    ASSERT_EQ(all.size(), 2u);  // g0 and g2 have no tracks
    EXPECT_EQ(all[0].gameTitle, "Alpha");
    EXPECT_EQ(all[0].gameArtwork, "art1");

    Collected<TrackListingRows> titled(dao.observeTitledTrackListings());
    auto withTitles = *titled.waitFor(1).at(0);
    // s1:0 has a localized title, s1:1 a title of its own; a third track with neither is left out.
    ASSERT_EQ(withTitles.size(), 2u);

    Collected<GameComposerRows> credits(dao.observeGameComposers());
    EXPECT_EQ(*credits.waitFor(1).at(0), (std::vector<GameComposerRow>{{"g1", "comp", "Composer"}}));
}

// The count of the listings' changes moves with every commit to the tracks or the games (and only then: a catalog
// written again as it was counts too), and stays through a commit elsewhere; a new collection starts from the count.
TEST_F(CatalogDaoTest, theListingsChangesCountCommitsToTheTracksAndTheGames) {
    dao.replaceCatalog(smallCatalog(2));
    Collected<std::uint64_t> changes(dao.observeTrackListingChanges());
    const std::uint64_t first = changes.waitFor(1).at(0);
    dao.putMeta({"key", "value"});
    EXPECT_EQ(changes.settled(), std::vector<std::uint64_t>{first});
    dao.replaceCatalog(smallCatalog(2));
    const std::vector<std::uint64_t> after = changes.waitFor(2);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_GT(after[1], first);
    Collected<std::uint64_t> again(dao.observeTrackListingChanges());
    EXPECT_EQ(again.waitFor(1).at(0), after[1]);
    EXPECT_GT(catalog->database()->changesOf({"catalog_meta"}), 0u);
}

// The listings' whole order over games whose titles differ only in case (then by id), one beyond ASCII (compared
// by its bytes), and tracks stored out of order (by position, then subsong index).
TEST_F(CatalogDaoTest, listingsComeInGameOrderThenTrackOrder) {
    auto contents = smallCatalog(2);
    auto game = [](std::string id, std::string title) {
        return GameEntity{std::move(id), std::move(title), "NES",       std::nullopt,
                          std::nullopt,  std::nullopt,     std::nullopt};
    };
    contents.games.push_back(game("g3", "Beta"));
    contents.games.push_back(game("g0", "BETA"));
    contents.games.push_back(game("g5", "zeta"));
    contents.games.push_back(game("g4", "Ärger"));
    auto track = [](std::string id, std::string gameId, int32_t subsong, int32_t position,
                    std::optional<std::string> title = std::nullopt) {
        return TrackEntity{std::move(id),    std::move(gameId), "s2",         subsong,     position,
                           std::move(title), std::nullopt,      std::nullopt, std::nullopt};
    };
    for (TrackEntity t :
         {track("z:1", "g5", 1, 1, "Z"), track("z:0", "g5", 0, 1), track("b3:0", "g3", 0, 2, "B"),
          track("b3:1", "g3", 1, 1), track("b0:0", "g0", 0, 1), track("b2:0", "g2", 0, 1), track("a:0", "g4", 0, 1)})
        contents.tracks.push_back(std::move(t));
    dao.replaceCatalog(contents);

    auto idsOf = [](const auto& rows) {
        std::vector<std::string> ids;
        for (const auto& row : rows)
            ids.push_back(row.track.id);
        return ids;
    };
    // Each row as read, beside the listings made of them.
    std::vector<TrackListingRow> read;
    const auto listings = *dao.getTrackListings([&read](TrackListingRow&& row) {
        read.push_back(row);
        return listingOfRow(std::move(row));
    });
    EXPECT_EQ(idsOf(listings),
              (std::vector<std::string>{"s1:0", "s1:1", "b0:0", "b2:0", "b3:1", "b3:0", "z:0", "z:1", "a:0"}));
    ASSERT_EQ(read.size(), 9u);
    const auto b31 = std::find_if(read.begin(), read.end(), [](const auto& row) { return row.track.id == "b3:1"; });
    ASSERT_NE(b31, read.end());
    EXPECT_EQ(*b31, (TrackListingRow{track("b3:1", "g3", 1, 1), "Beta", std::nullopt, "NES"}));
    EXPECT_EQ(listings[4], listingOfRow(TrackListingRow(*b31)));
    Collected<TrackListingRows> titled(dao.observeTitledTrackListings());
    EXPECT_EQ(idsOf(*titled.waitFor(1).at(0)), (std::vector<std::string>{"s1:0", "b3:0", "z:1"}));
}

// The stored keys order titles as the lists compare their folded forms (UTF-16 order), over titles that tie once
// folded (case, accents, ligatures, full- and half-width forms, katakana against hiragana), that differ late, that
// lie past U+FFFF or in U+F900.. (whose UTF-16 order is not their UTF-8 bytes'), that fold to nothing, numbers,
// Japanese, and none.
TEST_F(CatalogDaoTest, titleKeysOrderAsTheFoldedTitlesCompare) {
    const std::vector<std::optional<std::string>> titles = {"Apple",
                                                            "apple",
                                                            "\u00c4pfel",
                                                            "The Legend",
                                                            "Legend, The",
                                                            "\u00dfa",
                                                            "ssa",
                                                            "\ufb01n",
                                                            "fin",
                                                            "\uff21\uff22",
                                                            "ab",
                                                            "\u30b5\u30af\u30e9",
                                                            "\u3055\u304f\u3089",
                                                            "\uff7b\uff78\uff97",
                                                            "\u30ac",
                                                            "\uff76\uff9e",
                                                            "\U00020000",
                                                            "\uf900",
                                                            "\U00020000b",
                                                            "\uf900b",
                                                            "Green Hill Zone 1",
                                                            "green hill zone 2",
                                                            "10",
                                                            "9",
                                                            "!!!",
                                                            "",
                                                            std::nullopt,
                                                            "R.B.I. Baseball",
                                                            "r b i baseball",
                                                            "\u30c9\u30e9\u30b4\u30f3"};
    auto contents = smallCatalog(0);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        contents.tracks.push_back({"t" + std::to_string(i), "g1", "s1", static_cast<int32_t>(i),
                                   static_cast<int32_t>(i), titles[i], std::nullopt, std::nullopt, std::nullopt});
        if (titles[i])
            contents.games.push_back(
                {"k" + std::to_string(i), *titles[i], "NES", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    }
    dao.replaceCatalog(contents);
    for (const char* table : {"track", "game"}) {
        SCOPED_TRACE(table);
        std::vector<std::string> expected;
        std::vector<std::string> untitled;
        std::vector<std::string> byKey;
        catalog->database()->read([&](Connection& c) {
            SQLite::Statement all(c,
                                  std::string("SELECT id, title, titleKey IS NULL FROM ") + table + " ORDER BY rowid");
            std::vector<std::pair<std::string, std::string>> titled;
            while (all.executeStep()) {
                if (all.getColumn(2).getInt() != 0) {
                    EXPECT_TRUE(all.getColumn(1).isNull()) << all.getColumn(0).getString();
                    untitled.push_back(all.getColumn(0).getString());
                } else {
                    titled.emplace_back(all.getColumn(0).getString(), all.getColumn(1).getString());
                }
            }
            std::stable_sort(titled.begin(), titled.end(), [](const auto& a, const auto& b) {
                return platform::text::compareUtf16(catalog::SearchText::fold(a.second),
                                                    catalog::SearchText::fold(b.second)) < 0;
            });
            for (const auto& [id, title] : titled)
                expected.push_back(id);
            SQLite::Statement ordered(
                c, std::string("SELECT id FROM ") + table + " WHERE titleKey IS NOT NULL ORDER BY titleKey, rowid");
            while (ordered.executeStep())
                byKey.push_back(ordered.getColumn(0).getString());
        });
        EXPECT_EQ(byKey, expected);
        EXPECT_EQ(untitled,
                  table == std::string("track") ? std::vector<std::string>{"t26"} : std::vector<std::string>{});
    }
}

// The first tracks are found through the title keys' indices: each part walks an index in its order (SQLite sorts
// only the tracks of one key, not the table), and the rows are read by rowid.
TEST_F(CatalogDaoTest, theFirstTracksReadThroughTheTitleKeyIndices) {
    dao.replaceCatalog(smallCatalog(3));
    auto plan = [&](const std::string& sql) {
        return catalog->database()->read([&](Connection& c) {
            std::string lines;
            SQLite::Statement explain(c, "EXPLAIN QUERY PLAN " + sql);
            while (explain.executeStep())
                lines += explain.getColumn(3).getString() + "\n";
            return lines;
        });
    };
    struct Case {
        bool untitled;
        bool byTitle;
        std::size_t systems;
        const char* index;
    };
    for (const Case& c : {Case{false, true, 0, "index_track_titleKey"}, Case{false, true, 2, "index_track_titleKey"},
                          Case{true, true, 0, "index_game_titleKey"}, Case{false, false, 1, "index_game_titleKey"}}) {
        const std::string part = plan(detail::firstTracksOfPart(c.untitled, c.byTitle, c.systems));
        SCOPED_TRACE(part);
        EXPECT_NE(part.find(std::string("USING INDEX ") + c.index), std::string::npos);
        EXPECT_EQ(part.find("USE TEMP B-TREE FOR ORDER BY"), std::string::npos);
        EXPECT_NE(part.find("USE TEMP B-TREE FOR RIGHT PART OF ORDER BY"), std::string::npos);
    }
    const std::string rows = plan(detail::firstTracksRows(3, 1));
    EXPECT_NE(rows.find("SEARCH t USING INTEGER PRIMARY KEY (rowid=?)"), std::string::npos) << rows;
    // Equal keys in the listings' order, and the rows come in it.
    auto contents = smallCatalog(0);
    contents.gameLocalizations.clear();
    for (int i = 0; i < 5; ++i) {
        contents.tracks.push_back({"t" + std::to_string(i), "g1", "s1", i, 5 - i, i < 3 ? "Tie" : "Zulu", std::nullopt,
                                   std::nullopt, std::nullopt});
    }
    dao.replaceCatalog(contents);
    std::vector<std::string> ids;
    for (const TrackListingRow& row : dao.getFirstTrackListings({.byTitle = true, .systems = {}, .count = 2}))
        ids.push_back(row.track.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"t2", "t1"}));
    EXPECT_EQ(dao.getFirstTrackListings({.byTitle = true, .systems = {"SNES"}, .count = 2}).size(), 0u);
    EXPECT_EQ(dao.getFirstTrackListings({.byTitle = false, .systems = {"NES"}, .count = 9}).size(), 5u);
    EXPECT_EQ(dao.getSystemsWithTracks(), (IdList{"NES"}));
}

TEST_F(CatalogDaoTest, observedListsFollowTheReplacementAsAWhole) {
    dao.replaceCatalog(smallCatalog(1));
    Collected<std::vector<TrackEntity>> tracks(dao.observeTracks("g1"));
    ASSERT_EQ(tracks.waitFor(1).at(0).size(), 1u);
    dao.replaceCatalog(smallCatalog(300));
    auto seen = tracks.waitFor(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].size(), 300u);
}

}  // namespace
}  // namespace orv::core::database
