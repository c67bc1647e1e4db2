#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/database/tests/DatabaseTesting.hpp"
#include "core/userdata/UserData.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/ReadOnlyFile.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::core::userdata {
namespace {

using database::testing::Collected;
using Ids = std::vector<std::string>;
namespace state = user_data_state;

constexpr std::string_view NOT_OPENED =
    "The user's database could not be opened: it is left as it is, and the app goes on without it";
constexpr std::string_view NO_SAFETY_COPY = "No copy could be kept of the user's database before its migration";

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the wiring hands to the log and the crash recorder.
struct Reports {
    std::mutex mutex;
    std::vector<std::string> logged;    // "<message>: <error>"
    std::vector<std::string> recorded;  // crash-recorder texts

    UserDataServices services(const std::filesystem::path& databasePath) {
        return UserDataServices{
            .databasePath = databasePath,
            .files = std::make_shared<platform::files::PosixFileSystem>(),
            .io = nullptr,
            .now = [] { return std::int64_t{1'234}; },
            .logError =
                [this](std::string_view message, std::exception_ptr error) {
                    std::lock_guard lock(mutex);
                    logged.push_back(std::string(message) + ": " + platform::concurrent::describeError(error));
                },
            .recordCrash =
                [this](std::string_view text) {
                    std::lock_guard lock(mutex);
                    recorded.emplace_back(text);
                },
        };
    }
    size_t loggedStartingWith(std::string_view prefix) {
        std::lock_guard lock(mutex);
        return std::count_if(logged.begin(), logged.end(), [&](const std::string& l) { return l.starts_with(prefix); });
    }
};

class UserDataTest : public ::testing::Test {
  protected:
    orv::testing::TempDir folder{"orveltide-userdata"};
    std::filesystem::path path = folder / "user.db";
    Reports reports;
};

TEST_F(UserDataTest, AFreshFolderOpensAndSavesWhatIsMarked) {
    auto userData = createUserData(reports.services(path));
    EXPECT_EQ(userData->state().value(), UserDataState{state::Opening{}});
    EXPECT_FALSE(std::filesystem::exists(path)) << "building touches no file";

    Collected<Ids> gameIds(userData->favorites()->favoriteGameIds());
    EXPECT_EQ(gameIds.waitFor(1).front(), Ids{});
    EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
    EXPECT_TRUE(std::filesystem::exists(path));

    userData->favorites()->setGameFavorite("g", true);
    // The player's history interface is the repository itself.
    std::shared_ptr<PlayHistory> history = userData->playHistory();
    history->record("t");
    userData->playlist()->add({"p"});
    EXPECT_TRUE(gameIds.waitForLast({"g"}));

    auto again = createUserData(reports.services(path));  // the next run reads the file
    EXPECT_EQ(again->favorites()->allFavorites(), (Favorites{{{"g", 1'234}}, {}}));
    Collected<Ids> recent(again->playHistory()->recentTrackIds());
    EXPECT_EQ(recent.waitFor(1).front(), Ids{"t"});
    EXPECT_EQ(again->playlist()->trackIds(), Ids{"p"});
    EXPECT_TRUE(reports.logged.empty());
}

TEST_F(UserDataTest, AFileThatCannotBeOpenedIsLeftAsItIsAndMemoryServes) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases = {
        {"garbage bytes", [](const std::filesystem::path& p) { writeBytes(p, std::string(4096, '\x5a') + "not sql"); }},
        {"a newer schema version",
         [](const std::filesystem::path& p) {
             SQLite::Database db(p.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             db.exec("CREATE TABLE future (x INTEGER)");
             db.exec("PRAGMA user_version = 9");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        c.make(path);
        const std::string before = readBytes(path);
        Reports reports;
        auto userData = createUserData(reports.services(path));

        userData->favorites()->setGameFavorite("g", true);
        auto current = userData->state().value();
        ASSERT_TRUE(std::holds_alternative<state::Unavailable>(current));
        EXPECT_TRUE(toString(current).starts_with("Unavailable(cause=")) << toString(current);

        userData->playHistory()->record("t");
        userData->playlist()->add({"a", "b"});
        toggle(*userData->playlist(), "a");
        EXPECT_EQ(userData->favorites()->allFavorites(), (Favorites{{{"g", 1'234}}, {}}));
        EXPECT_EQ(userData->playlist()->trackIds(), Ids{"b"});
        Collected<Ids> recent(userData->playHistory()->recentTrackIds());
        EXPECT_EQ(recent.waitFor(1).front(), Ids{"t"});

        EXPECT_EQ(reports.loggedStartingWith(std::string(NOT_OPENED) + ": "), 1u);
        ASSERT_EQ(reports.recorded.size(), 1u);
        EXPECT_TRUE(reports.recorded[0].starts_with(std::string(NOT_OPENED) + ": ")) << reports.recorded[0];
        EXPECT_EQ(readBytes(path), before);
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".before-migration"));
    }
}

TEST_F(UserDataTest, TenCollectorsAtOnceCauseOneOpening) {
    std::atomic<int> openings = 0;
    // A worker for each collector: the opening goes on once all ten have begun to wait for the decision.
    constexpr int COLLECTORS = 10;
    auto io = std::make_shared<platform::concurrent::ThreadPool>("a test pool", "orv-test", COLLECTORS);
    auto userData = std::make_shared<UserData>(
        database::createUserDatabase(path, io),
        [&] {
            ++openings;
            EXPECT_TRUE(orv::testing::waitUntil([&] { return io->tasksStarted() >= COLLECTORS; }));
        },
        [](std::exception_ptr) { FAIL() << "the opening failed"; }, [] { return std::int64_t{1}; });

    std::vector<std::unique_ptr<Collected<Ids>>> collectors;
    for (int i = 0; i < COLLECTORS; ++i)
        collectors.push_back(std::make_unique<Collected<Ids>>(userData->favorites()->favoriteGameIds()));
    for (auto& collector : collectors) {
        auto values = collector->waitFor(1);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values.front(), Ids{});
    }
    EXPECT_EQ(openings.load(), 1);
    EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
}

TEST_F(UserDataTest, AThrowingSafetyCopyStillOpens) {
    auto userData = std::make_shared<UserData>(
        database::createUserDatabase(path), [] { throw std::runtime_error("no room for the copy"); },
        [](std::exception_ptr) { FAIL() << "the opening failed"; }, [] { return std::int64_t{1}; });
    userData->playlist()->add({"a"});
    EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
    EXPECT_EQ(userData->playlist()->trackIds(), Ids{"a"});
}

TEST_F(UserDataTest, ACancelledOpeningLeavesTheDecisionToTheNextCall) {
    std::atomic<int> openings = 0;
    auto userData = std::make_shared<UserData>(
        database::createUserDatabase(path),
        [&] {
            if (++openings == 1)
                throw platform::concurrent::CancelledError{};
        },
        [](std::exception_ptr) { FAIL() << "the opening failed"; }, [] { return std::int64_t{1}; });
    EXPECT_THROW(userData->favorites()->allFavorites(), platform::concurrent::CancelledError);
    EXPECT_EQ(userData->state().value(), UserDataState{state::Opening{}});

    userData->favorites()->setTrackFavorite("t", true);
    EXPECT_EQ(openings.load(), 2);
    EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
}

TEST_F(UserDataTest, AnOldFileIsCopiedBeforeItsMigration) {
    {
        SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(
            "CREATE TABLE `favorite_game` (`gameId` TEXT NOT NULL, `addedAtMs` INTEGER NOT NULL, "
            "PRIMARY KEY(`gameId`))");
        db.exec(
            "CREATE TABLE `favorite_track` (`trackId` TEXT NOT NULL, `addedAtMs` INTEGER NOT NULL, "
            "PRIMARY KEY(`trackId`))");
        db.exec("INSERT INTO favorite_game VALUES ('g1', 10)");
        db.exec("PRAGMA user_version = 1");
    }
    auto userData = createUserData(reports.services(path));
    EXPECT_EQ(userData->favorites()->allFavorites().games, (std::vector<Favorite>{{"g1", 10}}));
    EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
    SQLite::Database copy((path.string() + ".before-migration"), SQLite::OPEN_READONLY);
    EXPECT_EQ(copy.execAndGet("PRAGMA user_version").getInt(), 1);
    EXPECT_EQ(reports.loggedStartingWith(NO_SAFETY_COPY), 0u);
}

TEST_F(UserDataTest, ACollectorStartedBeforeTheDecisionFollowsTheChosenStream) {
    auto userData = createUserData(reports.services(path));
    Collected<PlaylistChange> changes(userData->playlist()->changes());
    userData->playlist()->add({"a"});  // opens; the collector subscribes on the IO pool
    // Wait until the collector follows the saved stream, then emit once more.
    for (int i = 0; i < 200 && changes.settled().empty(); ++i)
        userData->playlist()->add({"b" + std::to_string(i)});
    auto seen = changes.settled();
    ASSERT_FALSE(seen.empty());
    for (auto& change : seen)
        EXPECT_EQ(change, PlaylistChange{playlist_change::Added{1}});
}

// A change that the open user.db refuses (another program holds its write lock past the busy timeout, or the file can
// only be read) fails to its caller, is counted for the notice, and leaves the flows at what is stored. A lock that
// ends lets the next change through; a file opened read-only stays so for the run.
TEST_F(UserDataTest, AChangeTheOpenFileRefusesIsCountedAndTheListsKeepWhatIsStored) {
    {
        auto first = createUserData(reports.services(path));
        first->favorites()->setGameFavorite("kept", true);
        first->playlist()->add({"p"});
    }
    struct Case {
        const char* what;
        std::function<std::shared_ptr<void>()> refuse;  // holds the refusal while it lives; none when it cannot
        bool endsWithTheRefusal;
    };
    const std::vector<Case> cases = {
        {"a read-only file",
         [&]() -> std::shared_ptr<void> {
             auto readOnly = std::make_shared<orv::testing::ReadOnlyFile>(path);
             return readOnly->holds() ? readOnly : nullptr;
         },
         false},
        {"locked by another connection",
         [&]() -> std::shared_ptr<void> {
             auto locker = std::make_shared<SQLite::Database>(path.string(), SQLite::OPEN_READWRITE);
             locker->exec("BEGIN EXCLUSIVE");
             return locker;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto refusal = c.refuse();
        if (!refusal) {
            ADD_FAILURE() << "this process can write any file: the case cannot be made";
            continue;
        }
        auto userData = createUserData(reports.services(path));
        Collected<Ids> gameIds(userData->favorites()->favoriteGameIds());
        EXPECT_EQ(gameIds.waitFor(1).front(), Ids{"kept"});
        EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
        EXPECT_EQ(userData->failedSaves().value(), 0);

        EXPECT_ANY_THROW(userData->favorites()->setGameFavorite("new", true));
        EXPECT_ANY_THROW(userData->favorites()->setGameFavorite("kept", false));
        EXPECT_ANY_THROW(userData->playlist()->add({"q"}));
        EXPECT_ANY_THROW(userData->playHistory()->record("t"));
        EXPECT_EQ(userData->failedSaves().value(), 3) << "a play recorded is no change of the user's";
        EXPECT_EQ(gameIds.settled(), std::vector<Ids>{Ids{"kept"}});
        EXPECT_EQ(userData->playlist()->trackIds(), Ids{"p"});
        EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});

        refusal.reset();
        if (c.endsWithTheRefusal) {
            userData->favorites()->setGameFavorite("new", true);
            EXPECT_EQ(userData->favorites()->allFavorites().games.size(), 2u);
            userData->favorites()->setGameFavorite("new", false);
            EXPECT_EQ(userData->failedSaves().value(), 3);
        } else {
            EXPECT_ANY_THROW(userData->favorites()->setGameFavorite("new", true));
            EXPECT_EQ(createUserData(reports.services(path))->favorites()->allFavorites().games.size(), 1u)
                << "the next run opens it writable again";
        }
    }
}

}  // namespace
}  // namespace orv::core::userdata
