/*
 * Checks the playlist, play history and favourites access objects against a real SQLite file that
 * the fixture makes anew for each test. Playlist tests go through a subclass that overrides the
 * single statements, so what append, removeTracks, replace and move send down is recorded and
 * still reaches the database. Its records pile up across calls, so a test clears them after its
 * setup and before the call it measures. Tests of observed queries wait for the first value before
 * they write, so that the state before the write is known to have been delivered.
 */
#include "core/database/SqliteUserDaos.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include "core/database/UserDatabase.hpp"
#include "core/database/tests/DatabaseTesting.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::database {
namespace {

using testing::Collected;

// Records what the playlist bodies hand to the single statements; can make the n-th add call fail.
class RecordingPlaylistDao : public SqlitePlaylistDao {
  public:
    using SqlitePlaylistDao::SqlitePlaylistDao;
    std::vector<size_t> addCalls, removeCalls;
    std::vector<std::pair<int64_t, int64_t>> positionWrites;
    // Compared with the number of add calls since addCalls was last cleared, counting from 1; 0
    // therefore never matches.
    int failAddCall = 0;

    std::vector<int64_t> add(const std::vector<PlaylistTrackEntity>& entries) override {
        addCalls.push_back(entries.size());
        // The real insert runs before the throw, so a failing call leaves rows behind in the open
        // transaction and the tests can see that they are rolled back.
        auto ids = SqlitePlaylistDao::add(entries);
        if (static_cast<int>(addCalls.size()) == failAddCall)
            throw std::runtime_error("add fails");
        return ids;
    }
    int32_t removeTracksOf(const std::vector<std::string>& trackIds) override {
        removeCalls.push_back(trackIds.size());
        return SqlitePlaylistDao::removeTracksOf(trackIds);
    }
    void setPosition(int64_t entryId, int64_t position) override {
        positionWrites.emplace_back(entryId, position);
        SqlitePlaylistDao::setPosition(entryId, position);
    }
};

std::vector<std::string> ids(const std::string& prefix, int count) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(prefix + std::to_string(i));
    return result;
}

class UserDaosTest : public ::testing::Test {
  protected:
    // Declared first, so it is destroyed last, after the database whose file lies in it.
    orv::testing::TempDir dir;
    std::shared_ptr<UserDatabase> user = createUserDatabase(dir / "user.db");
    // Needs `user` to be constructed before it, and works on the same database as the access
    // objects that `user` hands out.
    RecordingPlaylistDao playlist{user->database()};

    // Entries e0..e4 at positions 1, 2, 3, 5, 8; returns their entry ids.
    std::vector<int64_t> fiveEntries() {
        return playlist.add({{0, "t0", 1}, {0, "t1", 2}, {0, "t2", 3}, {0, "t3", 5}, {0, "t4", 8}});
    }
    std::vector<std::pair<int64_t, int64_t>> order() {
        std::vector<std::pair<int64_t, int64_t>> result;
        for (auto& e : playlist.entries())
            result.emplace_back(e.entryId, e.position);
        return result;
    }
};

TEST_F(UserDaosTest, appendSkipsTracksAlreadyThereAndConsumesTheirPositions) {
    auto added = playlist.append({"a", "b", "a"});
    ASSERT_EQ(added.size(), 3u);
    EXPECT_GT(added[0], 0);
    EXPECT_GT(added[1], added[0]);
    // The result has one element for each track passed in, with -1 for one already there. The
    // repeated "a" stores nothing at position 3, so the largest stored position stays 2 and "c"
    // below gets 3.
    EXPECT_EQ(added[2], -1);
    EXPECT_EQ(playlist.entries(), (std::vector<PlaylistTrackEntity>{{added[0], "a", 1}, {added[1], "b", 2}}));
    // A later call starts after the largest stored position.
    auto next = playlist.append({"c"});
    EXPECT_EQ(playlist.entries().back(), (PlaylistTrackEntity{next[0], "c", 3}));
    EXPECT_EQ(playlist.add({{0, "a", 99}}), (std::vector<int64_t>{-1}));
    EXPECT_EQ(playlist.entries().front(), (PlaylistTrackEntity{added[0], "a", 1}));
}

TEST_F(UserDaosTest, longListsGoInChunksOf250) {
    // Takes position 1, so the 600 tracks appended next end at 601.
    playlist.append({"first"});
    playlist.addCalls.clear();
    auto added = playlist.append(ids("t", 600));
    EXPECT_EQ(playlist.addCalls, (std::vector<size_t>{250, 250, 100}));
    EXPECT_EQ(added.size(), 600u);
    EXPECT_EQ(playlist.entries().back().position, 601);
    EXPECT_EQ(playlist.removeTracks(ids("t", 300)), 300);
    EXPECT_EQ(playlist.removeCalls, (std::vector<size_t>{250, 50}));
    playlist.addCalls.clear();
    playlist.removeCalls.clear();
    EXPECT_TRUE(playlist.append({}).empty());
    EXPECT_EQ(playlist.removeTracks({}), 0);
    EXPECT_TRUE(playlist.addCalls.empty());
    EXPECT_TRUE(playlist.removeCalls.empty());
    // Calls the single statement directly with an empty list. The override records this as a call
    // of size 0, so it has to come after the check that removeCalls is empty.
    EXPECT_EQ(playlist.removeTracksOf({}), 0);
}

TEST_F(UserDaosTest, aFailingChunkRollsTheWholeCallBack) {
    playlist.append({"kept"});
    playlist.addCalls.clear();
    // Chunks of 250 and 250 have gone in by the time the third, of 100, throws; only "kept" may
    // remain.
    playlist.failAddCall = 3;
    EXPECT_THROW(playlist.append(ids("t", 600)), std::runtime_error);
    EXPECT_EQ(playlist.entries().size(), 1u);
    // replace's clear is rolled back with its failing append.
    playlist.addCalls.clear();
    playlist.failAddCall = 1;
    EXPECT_THROW(playlist.replace({"x"}), std::runtime_error);
    ASSERT_EQ(playlist.entries().size(), 1u);
    EXPECT_EQ(playlist.entries()[0].trackId, "kept");
}

TEST_F(UserDaosTest, moveRewritesOnlyTheEntriesBetweenTheTwoPlaces) {
    auto e = fiveEntries();
    struct Case {
        const char* name;
        int entry;
        std::optional<int> before;
        std::vector<std::pair<int, int64_t>> after;  // index into e, position; in playlist order
        size_t writes;
    };
    // A move deals the same positions 1, 2, 3, 5, 8 out again, gaps included. With e4 before e1,
    // e4 takes 2, e1 takes 3, e2 takes 5 and e3 takes 8: four writes, with e0 untouched. Moves
    // that change nothing, or name a missing entry, must write nothing.
    std::vector<Case> cases = {
        {"e4 before e1", 4, 1, {{0, 1}, {4, 2}, {1, 3}, {2, 5}, {3, 8}}, 4},
        {"e1 to the end", 1, std::nullopt, {{0, 1}, {2, 2}, {3, 3}, {4, 5}, {1, 8}}, 4},
        {"e1 before e2", 1, 2, {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 8}}, 0},
        {"e4 to the end", 4, std::nullopt, {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 8}}, 0},
        {"e2 before e2", 2, 2, {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 8}}, 0},
        {"e2 before a missing entry", 2, -1, {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 8}}, 0},
        {"a missing entry", -1, 2, {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 8}}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        playlist.clear();
        // Clearing and refilling gives new entry ids, so `e` is assigned again; the lambda below
        // reads it by reference.
        e = fiveEntries();
        playlist.positionWrites.clear();
        // A negative index stands for an entry that does not exist: 999999 is far above the ids
        // these few inserts reach.
        auto id = [&](int index) { return index < 0 ? int64_t{999999} : e[static_cast<size_t>(index)]; };
        playlist.move(id(c.entry), c.before ? std::optional<int64_t>(id(*c.before)) : std::nullopt);
        std::vector<std::pair<int64_t, int64_t>> expected;
        for (auto& [index, position] : c.after)
            expected.emplace_back(e[static_cast<size_t>(index)], position);
        EXPECT_EQ(order(), expected);
        EXPECT_EQ(playlist.positionWrites.size(), c.writes);
    }
}

TEST_F(UserDaosTest, replaceStartsAtPositionOneWithFreshIdsAndIsSeenAsAWhole) {
    auto old = playlist.append({"a", "b", "c"});
    Collected<std::vector<PlaylistTrackEntity>> seen(playlist.observeEntries());
    ASSERT_EQ(seen.waitFor(1).size(), 1u);
    playlist.replace({"x", "y"});
    auto values = seen.waitFor(2);
    // waitFor returns all values so far, so an empty list emitted between replace's clear and its
    // append would show up here as an extra one.
    ASSERT_EQ(values.size(), 2u);
    ASSERT_EQ(values[1].size(), 2u);
    EXPECT_EQ(values[1][0].trackId, "x");
    EXPECT_EQ(values[1][0].position, 1);
    EXPECT_EQ(values[1][1].position, 2);
    EXPECT_GT(values[1][0].entryId, old.back());
    // Catches a further emission that arrives only after the second value.
    EXPECT_EQ(seen.settled().size(), 2u);
}

TEST_F(UserDaosTest, historyKeepsOneRowPerTrackWithTheNewestTime) {
    auto& history = user->playHistoryDao();
    Collected<std::vector<std::string>> recent(history.observeRecent(2));
    ASSERT_EQ(recent.waitFor(1).size(), 1u);
    history.put({"a", 1});
    history.put({"b", 2});
    history.put({"a", 3});
    // Two rows are stored, fewer than 5, so this trim must remove neither.
    history.trim(5);
    // Only the newest value is compared, because the three puts may reach the collector as fewer
    // emissions.
    EXPECT_TRUE(recent.waitForLast({"a", "b"}));
    history.trim(0);
    EXPECT_TRUE(recent.waitForLast({}));
    Collected<std::vector<std::string>> none(history.observeRecent(0));
    history.put({"c", 4});
    auto emitted = none.settled();
    // Without this the loop below would pass even if nothing had been emitted.
    ASSERT_FALSE(emitted.empty());
    for (auto& value : emitted)
        EXPECT_TRUE(value.empty());
}

TEST_F(UserDaosTest, favoritesKeepTheirFirstTimeAndListNewestFirstThenById) {
    auto& favorites = user->favoritesDao();
    favorites.addGames({{"b", 5}, {"a", 5}, {"c", 1}});
    // "a" is already a favourite, so its time stays 5 and does not become 100. It then ties with
    // "b", and the id decides their order.
    favorites.addGame({"a", 100});
    EXPECT_EQ(favorites.games(), (std::vector<FavoriteGameEntity>{{"a", 5}, {"b", 5}, {"c", 1}}));
    EXPECT_EQ(favorites.gameCount(), 3);
    favorites.removeGame("b");
    Collected<std::vector<std::string>> gameIds(favorites.observeGameIds());
    EXPECT_EQ(gameIds.waitFor(1).at(0), (std::vector<std::string>{"a", "c"}));
    favorites.addTracks({{"t1", 1}, {"t2", 2}});
    favorites.removeTrack("t1");
    EXPECT_EQ(favorites.tracks(), (std::vector<FavoriteTrackEntity>{{"t2", 2}}));
}

}  // namespace
}  // namespace orv::core::database
