#include "core/database/UserDatabaseMend.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/database/UserDatabase.hpp"
#include "core/database/tests/UserFixtures.hpp"
#include "testing/DamagedFiles.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::database {
namespace {

using orv::testing::Damage;

// What a user.db filled through the store holds.
struct Filled {
    std::vector<FavoriteGameEntity> games;  // newest first, as the store lists them
    std::vector<FavoriteTrackEntity> tracks;
    std::vector<PlaylistTrackEntity> playlist;
    std::vector<PlayedTrackEntity> plays;  // in the order of their track ids
};

std::vector<PlayedTrackEntity> playsIn(UserDatabase& user) {
    return user.database()->read([](Connection& c) {
        std::vector<PlayedTrackEntity> plays;
        SQLite::Statement select(c, "SELECT trackId, playedAtMs FROM played_track ORDER BY trackId");
        while (select.executeStep())
            plays.push_back({select.getColumn(0).getString(), select.getColumn(1).getInt64()});
        return plays;
    });
}

Filled contentsOf(UserDatabase& user) {
    return {user.favoritesDao().games(), user.favoritesDao().tracks(), user.playlistDao().entries(), playsIn(user)};
}

// 16 lower-case hex digits, as the catalog's ids hold them.
std::string hex16(std::uint64_t n) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(n * 0x9e3779b97f4a7c15ULL));
    return digits;
}

// The ids of the catalog's shapes: a game no manifest lists, and a track (its file's id and its subsong).
std::string gameId(int n) {
    return "local-" + hex16(static_cast<std::uint64_t>(n));
}

std::string trackId(int n, int subsong) {
    return hex16(static_cast<std::uint64_t>(n) + 1'000'000) + ":" + std::to_string(subsong);
}

constexpr std::int64_t FILLED_ROWS = 1002 + 1500 + 3001 + 50;

// A user.db as a user fills it through the store, each kind after the one before: 1,002 favourite games, 1,500
// favourite tracks, a playlist of 3,001 entries (in an order of their own) and 50 plays; closed, so every page is in
// the file.
Filled fillThroughTheStore(const std::filesystem::path& path) {
    auto user = createUserDatabase(path);
    std::vector<FavoriteGameEntity> games;
    for (int i = 0; i < 1002; ++i)
        games.push_back({gameId(i), 1'700'000'000'000 + i * 1000});
    user->favoritesDao().addGames(games);
    std::vector<FavoriteTrackEntity> tracks;
    for (int i = 0; i < 1500; ++i)
        tracks.push_back({trackId(i, i % 4), 1'700'100'000'000 + i * 1000});
    user->favoritesDao().addTracks(tracks);
    // Positions that moves have traded: the newest entry first.
    std::vector<PlaylistTrackEntity> entries;
    for (int i = 0; i < 3001; ++i)
        entries.push_back({0, trackId(10'000 + i, i % 9), 3001 - i});
    user->playlistDao().add(entries);
    for (int i = 0; i < 50; ++i)
        user->playHistoryDao().put({trackId(i * 3, 1), 1'700'200'000'000 + i * 1000});
    Filled filled = contentsOf(*user);
    user.reset();
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal")) << "the last connection's close checkpoints";
    return filled;
}

// The pages of one b-tree of the file, in the order of their keys, with their cell counts.
struct TreePage {
    std::uint32_t page;
    int cells;
};

std::vector<TreePage> pagesOf(const std::filesystem::path& path, const std::string& tree, const std::string& type) {
    SQLite::Database db(path.string(), SQLite::OPEN_READONLY);
    SQLite::Statement select(db, "SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = ? ORDER BY path");
    select.bind(1, tree);
    select.bind(2, type);
    std::vector<TreePage> pages;
    while (select.executeStep())
        pages.push_back({static_cast<std::uint32_t>(select.getColumn(0).getInt()), select.getColumn(1).getInt()});
    return pages;
}

// Overwrites page `page` with random bytes (any bytes, a page type's among them), as a failing disk might.
void overwriteWithRandomBytes(const std::filesystem::path& path, std::uint32_t page, std::uint32_t seed) {
    const std::uint32_t pageSize = orv::testing::pageSizeOf(path);
    std::string bytes = orv::testing::fileBytesOf(path);
    std::mt19937 random(seed);
    for (std::uint64_t at = std::uint64_t{page - 1} * pageSize; at < std::uint64_t{page} * pageSize; ++at)
        bytes[at] = static_cast<char>(random());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

std::vector<std::string> gameIds(const std::vector<FavoriteGameEntity>& games) {
    std::vector<std::string> ids;
    for (const auto& game : games)
        ids.push_back(game.gameId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

class UserDatabaseMendTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    std::filesystem::path path = dir / "user.db";

    std::vector<std::string> logged;

    // Opens the damaged file through the store, which mends it and writes one line to the log, with the rows kept
    // and the copy's place.
    std::shared_ptr<UserDatabase> openDamaged() {
        logged.clear();
        auto user =
            createUserDatabase(path, nullptr, nullptr, [this](const std::string& line) { logged.push_back(line); });
        user->database()->open();
        EXPECT_EQ(user->mends().value().count, 1);
        EXPECT_EQ(logged, std::vector<std::string>{describeMend(user->mends().value().last)});
        return user;
    }
};

// Damage that leaves every row readable somewhere (the header; an interior page, under which the leaves still read;
// a leaf of a table whose index still holds its rows): every row is kept, each with its own values where a page
// still holds them.
TEST_F(UserDatabaseMendTest, everyRowThatAPageOrAnIndexStillHoldsIsKept) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> damage;
        std::vector<UserTable> notAllKept;
    };
    const std::vector<Case> cases = {
        {"the header's 100 bytes",
         [](const std::filesystem::path& p) { orv::testing::damage(p, Damage::BAD_HEADER); },
         {}},
        {"the favourite games' interior page",
         [](const std::filesystem::path& p) {
             overwriteWithRandomBytes(p, pagesOf(p, "favorite_game", "internal")[0].page, 1);
         },
         {}},
        {"the playlist's interior page",
         [](const std::filesystem::path& p) {
             overwriteWithRandomBytes(p, pagesOf(p, "playlist_track", "internal")[0].page, 2);
         },
         {}},
        {"a leaf of the playlist",
         [](const std::filesystem::path& p) {
             const auto leaves = pagesOf(p, "playlist_track", "leaf");
             overwriteWithRandomBytes(p, leaves[leaves.size() / 2].page, 3);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* suffix : {"", ".damaged"})
            std::filesystem::remove(path.string() + suffix);
        const Filled filled = fillThroughTheStore(path);
        c.damage(path);

        auto user = openDamaged();
        const UserDatabaseMend mend = user->mends().value().last;
        EXPECT_EQ(mend.notAllKept, c.notAllKept);
        const Filled kept = contentsOf(*user);
        EXPECT_EQ(kept.games, filled.games);
        EXPECT_EQ(kept.tracks, filled.tracks);
        EXPECT_EQ(kept.playlist, filled.playlist);
        EXPECT_EQ(kept.plays, filled.plays);
        EXPECT_EQ(mend.rowsKept, FILLED_ROWS);
    }
}

// The first page lost (the header and the schema table with it): each table's tree is told from the others by the
// root a file the app makes gives it, by its interior pages linking its leaves, and by the shape of its ids, so every
// row is kept, and only a table that lost rows or had values filled in is named.
TEST_F(UserDatabaseMendTest, aLostFirstPageKeepsEveryTableThatItsPagesStillHold) {
    struct Case {
        const char* what;
        bool alsoATrackLeaf;  // one leaf of the favourite tracks overwritten too
        std::vector<UserTable> notAllKept;
    };
    const std::vector<Case> cases = {
        {"the first page alone", false, {}},
        {"the first page and a leaf of the favourite tracks", true, {UserTable::FAVORITE_TRACKS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* suffix : {"", ".damaged"})
            std::filesystem::remove(path.string() + suffix);
        const Filled filled = fillThroughTheStore(path);
        if (c.alsoATrackLeaf) {
            const auto leaves = pagesOf(path, "favorite_track", "leaf");
            overwriteWithRandomBytes(path, leaves[leaves.size() / 2].page, 7);
        }
        overwriteWithRandomBytes(path, 1, 6);

        auto user = openDamaged();
        const UserDatabaseMend mend = user->mends().value().last;
        EXPECT_EQ(mend.notAllKept, c.notAllKept);
        EXPECT_EQ(mend.rowsKept, FILLED_ROWS);
        EXPECT_EQ(logged.front(),
                  "The user's database was damaged and is mended: 5553 rows kept, " +
                      std::string(c.alsoATrackLeaf ? "not all of the favorite tracks" : "every one that it held") +
                      "; the damaged file is kept at " + path.string() + ".damaged");
        const Filled kept = contentsOf(*user);
        EXPECT_EQ(kept.games, filled.games);
        EXPECT_EQ(kept.playlist, filled.playlist);
        EXPECT_EQ(kept.plays, filled.plays);
        if (c.alsoATrackLeaf) {
            std::vector<std::string> keptIds;
            std::vector<std::string> filledIds;
            for (const auto& track : kept.tracks)
                keptIds.push_back(track.trackId);
            for (const auto& track : filled.tracks)
                filledIds.push_back(track.trackId);
            std::sort(keptIds.begin(), keptIds.end());
            std::sort(filledIds.begin(), filledIds.end());
            EXPECT_EQ(keptIds, filledIds);
        } else {
            EXPECT_EQ(kept.tracks, filled.tracks);
        }
    }
}

// One leaf of the favourite games overwritten: the rows before and after it read from the table, those it held
// from the table's index, with the time of the row before them (so they stay about where they were in the list).
TEST_F(UserDatabaseMendTest, aLeafsRowsComeBackFromTheIndexAndTheRowsAfterItFromTheTable) {
    const Filled filled = fillThroughTheStore(path);
    const auto leaves = pagesOf(path, "favorite_game", "leaf");
    ASSERT_GE(leaves.size(), 5u);
    const TreePage damaged = leaves[leaves.size() / 2];
    overwriteWithRandomBytes(path, damaged.page, 4);

    auto user = openDamaged();
    const UserDatabaseMend mend = user->mends().value().last;
    EXPECT_EQ(mend.notAllKept, std::vector<UserTable>{UserTable::FAVORITE_GAMES});
    EXPECT_EQ(mend.rowsKept, FILLED_ROWS);
    const Filled kept = contentsOf(*user);
    EXPECT_EQ(gameIds(kept.games), gameIds(filled.games));
    int otherTime = 0;
    for (std::size_t i = 0; i < kept.games.size(); ++i) {
        const auto original = std::find_if(filled.games.begin(), filled.games.end(),
                                           [&](const auto& game) { return game.gameId == kept.games[i].gameId; });
        const auto at = static_cast<std::size_t>(original - filled.games.begin());
        otherTime += original->addedAtMs != kept.games[i].addedAtMs ? 1 : 0;
        EXPECT_LE(std::max(i, at) - std::min(i, at), static_cast<std::size_t>(damaged.cells)) << kept.games[i];
    }
    EXPECT_EQ(otherTime, damaged.cells) << "only the rows of the damaged page have a time standing in";
    EXPECT_EQ(kept.tracks, filled.tracks);
    EXPECT_EQ(kept.playlist, filled.playlist);
    EXPECT_EQ(kept.plays, filled.plays);
}

// A file cut short in its playlist: every entry that SQLite itself still finds, by its entry id in the table or by
// its track in the index (its position then from the position index, or its entry id), is kept, with nothing that
// was not there; all else is whole.
TEST_F(UserDatabaseMendTest, aFileCutShortKeepsEveryEntryTheTableOrItsIndexesStillFind) {
    const Filled filled = fillThroughTheStore(path);
    const auto leaves = pagesOf(path, "playlist_track", "leaf");
    ASSERT_GE(leaves.size(), 5u);
    orv::testing::damage(path, Damage::CUT_SHORT, leaves[leaves.size() / 2].page);

    struct Found {
        std::string trackId;
        bool placed = false;  // its position found too
    };
    std::map<std::int64_t, Found> found;
    {
        SQLite::Database cut(path.string(), SQLite::OPEN_READONLY);
        cut.exec("PRAGMA writable_schema = ON");
        auto finds = [&](const std::string& sql, auto value, std::int64_t entryId) {
            try {
                SQLite::Statement find(cut, sql);
                find.bind(1, value);
                return find.executeStep() && find.getColumn(0).getInt64() == entryId;
            } catch (const SQLite::Exception&) {
                return false;
            }
        };
        for (const PlaylistTrackEntity& entry : filled.playlist) {
            if (finds("SELECT entryId FROM playlist_track NOT INDEXED WHERE entryId = ?", entry.entryId,
                      entry.entryId)) {
                found[entry.entryId] = {entry.trackId, true};
            } else if (finds("SELECT entryId FROM playlist_track INDEXED BY index_playlist_track_trackId WHERE "
                             "trackId = ?",
                             entry.trackId, entry.entryId)) {
                found[entry.entryId] = {entry.trackId, finds("SELECT entryId FROM playlist_track INDEXED BY "
                                                             "index_playlist_track_position WHERE position = ?",
                                                             entry.position, entry.entryId)};
            }
        }
    }
    ASSERT_LT(found.size(), filled.playlist.size());

    auto user = openDamaged();
    const UserDatabaseMend mend = user->mends().value().last;
    EXPECT_EQ(mend.notAllKept, std::vector<UserTable>{UserTable::PLAYLIST});
    const Filled kept = contentsOf(*user);
    std::map<std::int64_t, PlaylistTrackEntity> keptById;
    for (const PlaylistTrackEntity& entry : kept.playlist)
        keptById[entry.entryId] = entry;
    for (const auto& [entryId, entry] : found) {
        ASSERT_TRUE(keptById.contains(entryId)) << entryId;
        EXPECT_EQ(keptById[entryId].trackId, entry.trackId);
    }
    // An index's interior page may hold what a search through it no longer finds.
    for (const PlaylistTrackEntity& entry : kept.playlist) {
        const auto original = std::find_if(filled.playlist.begin(), filled.playlist.end(),
                                           [&](const auto& e) { return e.entryId == entry.entryId; });
        ASSERT_NE(original, filled.playlist.end()) << entry;
        EXPECT_EQ(entry.trackId, original->trackId);
        const bool placed = found.contains(entry.entryId) && found[entry.entryId].placed;
        if (placed || entry.position != entry.entryId)
            EXPECT_EQ(entry.position, original->position) << entry;
    }
    EXPECT_EQ(kept.games, filled.games);
    EXPECT_EQ(kept.tracks, filled.tracks);
    EXPECT_EQ(kept.plays, filled.plays);
    EXPECT_EQ(mend.rowsKept, static_cast<std::int64_t>(1002 + 1500 + kept.playlist.size() + 50));
}

// A second damage is copied aside under a name of its own: the first copy, with what its mend could not keep, stays.
TEST_F(UserDatabaseMendTest, eachDamageIsCopiedAsideUnderANameOfItsOwn) {
    fillThroughTheStore(path);
    overwriteWithRandomBytes(path, pagesOf(path, "favorite_game", "leaf")[1].page, 5);
    const std::string first = orv::testing::fileBytesOf(path);
    openDamaged().reset();
    orv::testing::damage(path, Damage::BAD_HEADER);
    const std::string second = orv::testing::fileBytesOf(path);

    auto user = openDamaged();
    EXPECT_EQ(user->mends().value().last.damagedCopy, path.string() + ".damaged-2");
    EXPECT_EQ(orv::testing::fileBytesOf(path.string() + ".damaged"), first);
    EXPECT_EQ(orv::testing::fileBytesOf(path.string() + ".damaged-2"), second);
    EXPECT_EQ(user->favoritesDao().gameCount(), 1002);
}

// A file of an older version with its header damaged keeps its rows, with the columns it did not have yet as the
// migrations fill them, and no table it did not have yet counts as lost.
TEST_F(UserDatabaseMendTest, anOlderFileWithoutItsHeaderKeepsItsRows) {
    for (int version : {1, 3, 4}) {
        SCOPED_TRACE(version);
        for (const char* suffix : {"", "-wal", ".damaged"})
            std::filesystem::remove(path.string() + suffix);
        testing::writeOldUserDatabase(path, version, "INSERT INTO playlist_track VALUES (2, 'a'), (5, 'b'), (7, 'c')");
        orv::testing::damage(path, Damage::BAD_HEADER);

        auto user = openDamaged();
        EXPECT_EQ(user->mends().value().last.notAllKept, std::vector<UserTable>{});
        const Filled kept = contentsOf(*user);
        EXPECT_EQ(kept.games, (std::vector<FavoriteGameEntity>{{"g2", 20}, {"g1", 10}}));
        EXPECT_EQ(kept.tracks, (std::vector<FavoriteTrackEntity>{{"t1", 30}}));
        using Plays = std::vector<PlayedTrackEntity>;
        using Entries = std::vector<PlaylistTrackEntity>;
        EXPECT_EQ(kept.plays, (version >= 2 ? Plays{{"t9", 99}} : Plays{}));
        EXPECT_EQ(kept.playlist, (version >= 3 ? Entries{{2, "a", 2}, {5, "b", 5}, {7, "c", 7}} : Entries{}));
    }
}

// Random damage, anywhere and of any kind, never fails the mend, and what it keeps was all there before.
TEST_F(UserDatabaseMendTest, randomDamageKeepsNothingThatWasNotThere) {
    {
        auto user = createUserDatabase(path);
        std::vector<FavoriteGameEntity> games;
        std::vector<FavoriteTrackEntity> tracks;
        std::vector<std::string> entries;
        for (int i = 0; i < 60; ++i) {
            games.push_back({gameId(i), 1000 + i});
            tracks.push_back({trackId(i, 1), 2000 + i});
            entries.push_back(trackId(100 + i, 0));
        }
        user->favoritesDao().addGames(games);
        user->favoritesDao().addTracks(tracks);
        user->playlistDao().append(entries);
    }
    const std::string sound = orv::testing::fileBytesOf(path);
    const std::uint32_t pageSize = orv::testing::pageSizeOf(path);
    const std::uint32_t pages = static_cast<std::uint32_t>(sound.size() / pageSize);
    std::mt19937 random(1218);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        for (const char* suffix : {"", "-wal", "-shm", ".damaged", ".damaged-wal"})
            std::filesystem::remove(path.string() + suffix);
        std::ofstream(path, std::ios::binary) << sound;
        switch (round % 3) {
            case 0:
                overwriteWithRandomBytes(path, 1 + static_cast<std::uint32_t>(random() % pages),
                                         static_cast<std::uint32_t>(random()));
                break;
            case 1:
                overwriteWithRandomBytes(path, 2 + static_cast<std::uint32_t>(random() % (pages - 1)),
                                         static_cast<std::uint32_t>(random()));
                orv::testing::damage(path, Damage::BAD_HEADER);
                break;
            default:
                orv::testing::damage(path, Damage::CUT_SHORT, 2 + static_cast<std::uint32_t>(random() % (pages - 1)));
                break;
        }
        auto user = createUserDatabase(path);
        user->database()->open();
        // A time standing in for one not read is another row's, or 0.
        auto among = [](auto idOf, const std::string& id, std::int64_t time, std::int64_t first) {
            bool known = false;
            for (int i = 0; i < 60; ++i)
                known = known || idOf(i) == id;
            return known && (time == 0 || (time >= first && time < first + 60));
        };
        for (const FavoriteGameEntity& game : user->favoritesDao().games())
            EXPECT_TRUE(among(gameId, game.gameId, game.addedAtMs, 1000)) << game;
        for (const FavoriteTrackEntity& track : user->favoritesDao().tracks())
            EXPECT_TRUE(among([](int i) { return trackId(i, 1); }, track.trackId, track.addedAtMs, 2000)) << track;
        for (const PlaylistTrackEntity& entry : user->playlistDao().entries())
            EXPECT_EQ(entry.trackId, trackId(100 + static_cast<int>(entry.entryId) - 1, 0)) << entry;
    }
}

}  // namespace
}  // namespace orv::core::database
