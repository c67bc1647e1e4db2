// One contract, two implementations: every test runs against the repositories over a real user.db and against
// the in-memory ones, which must keep the same orders, duplicates, limits and change events.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/database/UserDatabase.hpp"
#include "core/database/tests/DatabaseTesting.hpp"
#include "core/userdata/RoomFavoritesRepository.hpp"
#include "core/userdata/RoomPlayHistoryRepository.hpp"
#include "core/userdata/RoomPlaylistRepository.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlayHistoryRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::userdata {
namespace {

using database::testing::Collected;
using Added = playlist_change::Added;
using Removed = playlist_change::Removed;
using Ids = std::vector<std::string>;

// The three repositories of one kind, with a clock the test sets.
struct Repositories {
    std::shared_ptr<std::atomic<std::int64_t>> clock = std::make_shared<std::atomic<std::int64_t>>(1'000);
    std::unique_ptr<orv::testing::TempDir> folder;
    std::shared_ptr<database::UserDatabase> database;
    std::shared_ptr<FavoritesRepository> favorites;
    std::shared_ptr<PlayHistoryRepository> history;
    std::shared_ptr<PlaylistRepository> playlist;

    std::function<std::int64_t()> now() const {
        return [clock = clock] { return clock->load(); };
    }
};

struct Kind {
    std::string name;
    std::function<void(Repositories&)> build;
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

void buildSaved(Repositories& r) {
    r.folder = std::make_unique<orv::testing::TempDir>("orveltide-userdata");
    r.database = database::createUserDatabase(*r.folder / "user.db");
    auto db = r.database;
    r.favorites = std::make_shared<RoomFavoritesRepository>(
        r.now(), std::shared_ptr<database::FavoritesDao>(db, &db->favoritesDao()));
    r.history = std::make_shared<RoomPlayHistoryRepository>(
        r.now(), std::shared_ptr<database::PlayHistoryDao>(db, &db->playHistoryDao()));
    r.playlist =
        std::make_shared<RoomPlaylistRepository>(std::shared_ptr<database::PlaylistDao>(db, &db->playlistDao()));
}

void buildUnsaved(Repositories& r) {
    r.favorites = std::make_shared<UnsavedFavoritesRepository>(r.now());
    r.history = std::make_shared<UnsavedPlayHistoryRepository>();
    r.playlist = std::make_shared<UnsavedPlaylistRepository>();
}

class RepositoryContract : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override { GetParam().build(r); }

    void at(std::int64_t ms) { r.clock->store(ms); }

    // The playlist as a new collector first sees it: the current table, or the current in-memory list.
    std::vector<PlaylistEntry> entries() {
        Collected<std::vector<PlaylistEntry>> collected(r.playlist->entries());
        auto values = collected.waitFor(1);
        EXPECT_FALSE(values.empty());
        return values.empty() ? std::vector<PlaylistEntry>{} : values.front();
    }

    Ids entryTracks() {
        Ids ids;
        for (auto& e : entries())
            ids.push_back(e.trackId);
        return ids;
    }

    Repositories r;
};

// --- Favorites -------------------------------------------------------------------------------------------------

TEST_P(RepositoryContract, FavoritesAreNewestFirstWithTheSmallerIdFirstOnEqualTimes) {
    Collected<Ids> gameIds(r.favorites->favoriteGameIds());
    at(100);
    r.favorites->setGameFavorite("b", true);
    r.favorites->setGameFavorite("a", true);  // same millisecond: "a" sorts before "b"
    at(200);
    r.favorites->setGameFavorite("c", true);
    at(50);
    r.favorites->setTrackFavorite("t", true);  // tracks are a collection of their own

    EXPECT_TRUE(gameIds.waitForLast({"c", "a", "b"}));
    EXPECT_EQ(r.favorites->allFavorites(), (Favorites{{{"c", 200}, {"a", 100}, {"b", 100}}, {{"t", 50}}}));
}

TEST_P(RepositoryContract, MarkingAFavoriteAgainKeepsItsFirstTimeAndPlace) {
    at(100);
    r.favorites->setTrackFavorite("x", true);
    at(200);
    r.favorites->setTrackFavorite("y", true);
    at(300);
    r.favorites->setTrackFavorite("x", true);      // from a second screen: no new time
    r.favorites->setTrackFavorite("nope", false);  // not a favorite: nothing changes
    EXPECT_EQ(r.favorites->allFavorites().tracks, (std::vector<Favorite>{{"y", 200}, {"x", 100}}));

    r.favorites->setTrackFavorite("y", false);
    Collected<Ids> trackIds(r.favorites->favoriteTrackIds());
    EXPECT_TRUE(trackIds.waitForLast({"x"}));
    EXPECT_TRUE(r.favorites->allFavorites().games.empty());
}

TEST_P(RepositoryContract, RestoringKeepsPresentFavoritesAndSortsTheNewOnesByTheirOwnTimes) {
    at(5'000);
    r.favorites->setGameFavorite("kept", true);
    r.favorites->addAll({});  // empty lists change nothing
    r.favorites->addAll(Favorites{
        .games = {{"kept", 1}, {"old", 10}, {"newer", 6'000}, {"old", 20}},  // the first "old" wins
        .tracks = {{"t", 7}},
    });
    EXPECT_EQ(r.favorites->allFavorites(), (Favorites{{{"newer", 6'000}, {"kept", 5'000}, {"old", 10}}, {{"t", 7}}}));
}

// --- Play history ----------------------------------------------------------------------------------------------

TEST_P(RepositoryContract, HistoryHoldsExactlyFiftyNewestFirst) {
    Collected<Ids> recent(r.history->recentTrackIds());
    for (int i = 0; i <= 50; ++i) {  // 51 distinct tracks
        at(1'000 + i);
        r.history->record("t" + std::to_string(i));
    }
    Ids expected;
    for (int i = 50; i >= 1; --i)
        expected.push_back("t" + std::to_string(i));  // t0, played longest ago, is gone
    ASSERT_TRUE(recent.waitForLast(expected));
    ASSERT_EQ(expected.size(), 50u);

    at(2'000);
    r.history->record("t10");  // already kept: moves to the front, the list does not grow
    std::erase(expected, "t10");
    expected.insert(expected.begin(), "t10");
    EXPECT_TRUE(recent.waitForLast(expected));
}

// --- Playlist --------------------------------------------------------------------------------------------------

TEST_P(RepositoryContract, AddingAppendsNewTracksOnceAndReportsHowMany) {
    Collected<PlaylistChange> changes(r.playlist->changes());
    r.playlist->add({});  // nothing, not even an event
    r.playlist->add({"a", "a", "b"});
    r.playlist->add({"a"});
    r.playlist->add({"c", "b"});
    EXPECT_EQ(entryTracks(), (Ids{"a", "b", "c"}));
    EXPECT_EQ(changes.settled(), (std::vector<PlaylistChange>{Added{2}, Added{0}, Added{1}}));
}

TEST_P(RepositoryContract, RemovingTracksReportsOnlyWhenSomethingWentOut) {
    r.playlist->add({"a", "b", "c"});
    Collected<PlaylistChange> changes(r.playlist->changes());
    r.playlist->removeTracks({});
    r.playlist->removeTracks({"zz"});
    r.playlist->removeTracks({"a", "b", "a"});
    EXPECT_EQ(entryTracks(), (Ids{"c"}));
    EXPECT_EQ(changes.settled(), (std::vector<PlaylistChange>{Removed{2}}));
}

TEST_P(RepositoryContract, OnlyAddAndRemoveTracksEmitChanges) {
    r.playlist->add({"a", "b", "c"});
    auto before = entries();
    Collected<PlaylistChange> changes(r.playlist->changes());
    r.playlist->move(before[0].entryId, std::nullopt);
    r.playlist->remove(before[1].entryId);
    r.playlist->remove(987'654);  // in no entry
    r.playlist->replace({"b", "a", "b"});
    auto replaced = entries();
    r.playlist->clear();
    EXPECT_TRUE(changes.settled().empty());

    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0].trackId, "b");
    EXPECT_EQ(replaced[1].trackId, "a");
    for (auto& now : replaced) {
        for (auto& old : before)
            EXPECT_NE(now.entryId, old.entryId) << "entry ids are never reused";
    }
    EXPECT_TRUE(r.playlist->trackIds().empty());
}

TEST_P(RepositoryContract, MovingFollowsTheRulesInOrder) {
    struct Case {
        const char* what;
        int moving;                 // index into the entries a, b, c; -1: an id in no entry
        std::optional<int> before;  // index, -1: an id in no entry, none: to the end
        Ids expected;
    };
    const std::vector<Case> cases = {
        {"before itself", 1, 1, {"a", "b", "c"}},
        {"before an unknown entry", 0, -1, {"a", "b", "c"}},
        {"an unknown entry", -1, 0, {"a", "b", "c"}},
        {"to the end", 0, std::nullopt, {"b", "c", "a"}},
        {"the first before the third", 0, 2, {"b", "a", "c"}},
        {"the last before the first", 2, 0, {"c", "a", "b"}},
    };
    for (const Case& c : cases) {
        r.playlist->replace({"a", "b", "c"});
        auto list = entries();
        auto idAt = [&](int index) { return index < 0 ? list.back().entryId + 1'000 : list[index].entryId; };
        std::optional<std::int64_t> before;
        if (c.before)
            before = idAt(*c.before);
        r.playlist->move(idAt(c.moving), before);
        EXPECT_EQ(entryTracks(), c.expected) << c.what;
    }
}

TEST_P(RepositoryContract, TogglesAddOrRemoveAsTheRowButtonsDo) {
    Collected<PlaylistChange> changes(r.playlist->changes());
    toggle(*r.playlist, "x");
    toggle(*r.playlist, "x");  // not there before: back as it was
    EXPECT_TRUE(r.playlist->trackIds().empty());

    r.playlist->add({"p", "q"});
    auto first = entries();
    toggle(*r.playlist, "p");
    toggle(*r.playlist, "p");  // there before: back at the end with a new entry id
    auto after = entries();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].trackId, "p");
    EXPECT_NE(after[1].entryId, first[0].entryId);

    toggleAll(*r.playlist, {});
    toggleAll(*r.playlist, {"q", "r"});  // r is missing: only r is added
    EXPECT_EQ(entryTracks(), (Ids{"q", "p", "r"}));
    toggleAll(*r.playlist, {"q", "r"});  // both there: both go
    EXPECT_EQ(entryTracks(), (Ids{"p"}));

    EXPECT_EQ(changes.settled(), (std::vector<PlaylistChange>{Added{1}, Removed{1}, Added{2}, Removed{1}, Added{1},
                                                              Added{1}, Removed{2}}));
}

TEST_P(RepositoryContract, TrackIdSetIsSilentOnReorder) {
    r.playlist->add({"a", "b", "c"});
    auto list = entries();
    Collected<std::set<std::string>> ids(observeTrackIds(*r.playlist));
    EXPECT_EQ(ids.waitFor(1).front(), (std::set<std::string>{"a", "b", "c"}));
    r.playlist->move(list[2].entryId, list[0].entryId);
    r.playlist->move(list[1].entryId, std::nullopt);
    EXPECT_EQ(ids.settled().size(), 1u);

    r.playlist->removeTracks({"b"});
    EXPECT_TRUE(ids.waitForLast({"a", "c"}));
}

TEST_P(RepositoryContract, ConcurrentAddsLoseNothingAndShareNoEntryId) {
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < PER_THREAD; ++i)
                r.playlist->add({"t" + std::to_string(t) + "-" + std::to_string(i), "shared"});
        });
    }
    for (auto& thread : threads)
        thread.join();
    auto list = entries();
    std::set<std::int64_t> entryIds;
    std::set<std::string> tracks;
    for (auto& e : list) {
        entryIds.insert(e.entryId);
        tracks.insert(e.trackId);
    }
    EXPECT_EQ(list.size(), static_cast<size_t>(THREADS * PER_THREAD + 1));
    EXPECT_EQ(entryIds.size(), list.size());
    EXPECT_EQ(tracks.size(), list.size());
}

INSTANTIATE_TEST_SUITE_P(BothStores, RepositoryContract,
                         ::testing::Values(Kind{"UserDb", buildSaved}, Kind{"InMemory", buildUnsaved}),
                         [](const ::testing::TestParamInfo<Kind>& info) { return info.param.name; });

TEST(UnsavedPlaylist, EntryIdsStartAtOne) {
    UnsavedPlaylistRepository playlist;
    playlist.add({"a"});
    Collected<std::vector<PlaylistEntry>> entries(playlist.entries());
    EXPECT_EQ(entries.waitFor(1).front(), (std::vector<PlaylistEntry>{{1, "a"}}));
}

TEST(UnsavedHistory, PutsANewRecordFirstWhateverTheClock) {
    // The in-memory history keeps no times; the saved one sorts by them (a clock set back sorts below).
    UnsavedPlayHistoryRepository history;
    history.record("late");
    history.record("early");
    Collected<Ids> recent(history.recentTrackIds());
    EXPECT_EQ(recent.waitFor(1).front(), (Ids{"early", "late"}));
}

}  // namespace
}  // namespace orv::core::userdata
