/*
 * Runs the user's data against real SQLite files in a temporary folder: a first run, a file too
 * new to open, damaged and old files, many first calls at once, and a file that refuses writes.
 * Building a UserData opens nothing; the first read, change or collector decides between the saved
 * database and memory, and state() then tells which. Reports collects the log lines and crash
 * texts, so a test can compare what was said with what was kept. A second UserData on the same
 * path plays the next run of the app.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/database/tests/DatabaseTesting.hpp"
#include "core/userdata/UserData.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/DamagedFiles.hpp"
#include "testing/ReadOnlyFile.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::core::userdata {
namespace {

using database::testing::Collected;
using Ids = std::vector<std::string>;
namespace state = user_data_state;

// The tests match these texts as prefixes of the logged lines, so a change of the wording must be
// made here too. The checks that expect a count of 0 would otherwise go on passing without testing
// anything.
constexpr std::string_view NOT_OPENED =
    "The user's database could not be opened: it is left as it is, and the app goes on without it";
constexpr std::string_view NO_SAFETY_COPY = "No copy could be kept of the user's database before its migration";

// Binary mode keeps each byte, which the before-and-after comparisons rely on. A file that cannot
// be opened gives an empty string, not an error.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary, so the bytes are flushed and the file is
// closed when the statement ends.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the wiring hands to the log and the crash recorder.
struct Reports {
    // Guards the three lists, since the callbacks may be called from a worker thread while a test
    // reads.
    std::mutex mutex;
    std::vector<std::string> logged;    // "<message>: <error>"
    std::vector<std::string> recorded;  // crash-recorder texts
    std::vector<std::string> warned;

    // The callbacks keep a pointer to this object, so it must outlive the UserData built from
    // them. The clock stands still at 1234, which is why favorites marked in these tests have that
    // addedAtMs.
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
            .logWarning =
                [this](std::string_view line) {
                    std::lock_guard lock(mutex);
                    warned.emplace_back(line);
                },
            .recordCrash =
                [this](std::string_view text) {
                    std::lock_guard lock(mutex);
                    recorded.emplace_back(text);
                },
        };
    }
    // Takes the mutex itself, so it must not be called by code that already holds it.
    size_t loggedStartingWith(std::string_view prefix) {
        std::lock_guard lock(mutex);
        return std::count_if(logged.begin(), logged.end(), [&](const std::string& l) { return l.starts_with(prefix); });
    }
};

class UserDataTest : public ::testing::Test {
  protected:
    // Declared before path, which is built from it. Members are made anew for each test, so no
    // test sees another's user.db.
    orv::testing::TempDir folder{"orveltide-userdata"};
    std::filesystem::path path = folder / "user.db";
    Reports reports;
};

TEST_F(UserDataTest, AFreshFolderOpensAndSavesWhatIsMarked) {
    auto userData = createUserData(reports.services(path));
    EXPECT_EQ(userData->state().value(), UserDataState{state::Opening{}});
    EXPECT_FALSE(std::filesystem::exists(path)) << "building touches no file";

    // Collecting is what opens the database here; the first value arrives after the decision, so
    // the state can be checked right after it.
    Collected<Ids> gameIds(userData->favorites()->favoriteGameIds());
    EXPECT_EQ(gameIds.waitFor(1).front(), Ids{});
    EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
    EXPECT_TRUE(std::filesystem::exists(path));

    userData->favorites()->setGameFavorite("g", true);
    // The player's history interface is the repository itself.
    std::shared_ptr<PlayHistory> history = userData->playHistory();
    // Nothing has to be closed or flushed after this: the second UserData below reads the mark,
    // the play and the playlist while the first one is still alive.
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
    // The file is a valid database with a schema version above the app's own, so opening it fails
    // without any damage to mend.
    const std::vector<Case> cases = {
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
        // Hides the fixture's reports, so the counts below belong to this case alone.
        Reports reports;
        auto userData = createUserData(reports.services(path));

        // This first change is what makes the opening fail. It must not be lost or throw: the mark
        // goes to memory and is read back below.
        userData->favorites()->setGameFavorite("g", true);
        auto current = userData->state().value();
        ASSERT_TRUE(std::holds_alternative<state::Unavailable>(current));
        EXPECT_TRUE(toString(current).starts_with("Unavailable(cause=")) << toString(current);

        userData->playHistory()->record("t");
        userData->playlist()->add({"a", "b"});
        // The playlist holds a and b at this point, so the toggle takes a out and leaves b.
        toggle(*userData->playlist(), "a");
        EXPECT_EQ(userData->favorites()->allFavorites(), (Favorites{{{"g", 1'234}}, {}}));
        EXPECT_EQ(userData->playlist()->trackIds(), Ids{"b"});
        Collected<Ids> recent(userData->playHistory()->recentTrackIds());
        EXPECT_EQ(recent.waitFor(1).front(), Ids{"t"});

        // The failure is told once, by the first call, though several calls follow it. The same
        // text goes to the crash recorder.
        EXPECT_EQ(reports.loggedStartingWith(std::string(NOT_OPENED) + ": "), 1u);
        ASSERT_EQ(reports.recorded.size(), 1u);
        EXPECT_TRUE(reports.recorded[0].starts_with(std::string(NOT_OPENED) + ": ")) << reports.recorded[0];
        // Byte equality shows that nothing was written to the newer file. Neither a write-ahead
        // log nor a migration copy may be left beside it, as no migration was begun.
        EXPECT_EQ(readBytes(path), before);
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".before-migration"));
    }
}

// A user.db the tests fill as a user would: ten favorite games, five favorite tracks, a playlist of 3000 entries and
// five plays, each kind written after the one before, in the rollback journal (so every page is in the file).
// Gives the pages the playlist's rows came to lie on.
struct FilledUserFile {
    std::uint32_t playlistFirst = 0;
    std::uint32_t playlistLast = 0;
};

FilledUserFile fillUserFile(const std::filesystem::path& path) {
    // Lets the app's own code create the tables, so the inserts below run against the real schema.
    database::createUserDatabase(path)->database()->open();
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
    // SQLite cannot leave write-ahead mode inside a transaction, so this comes before the first
    // BEGIN.
    db.exec("PRAGMA journal_mode = DELETE");
    db.exec("BEGIN");
    for (int i = 0; i < 10; ++i)
        db.exec("INSERT INTO favorite_game VALUES ('g" + std::to_string(i) + "', " + std::to_string(100 + i) + ")");
    for (int i = 0; i < 5; ++i)
        db.exec("INSERT INTO favorite_track VALUES ('t" + std::to_string(i) + "', " + std::to_string(200 + i) + ")");
    db.exec("COMMIT");
    FilledUserFile filled;
    // SQLite numbers pages from 1 and adds new ones at the end, so the next page after the current
    // count is the first that the playlist's growth can take. The favorites must be committed
    // before this, or their pages could fall into the range that is damaged later.
    filled.playlistFirst = static_cast<std::uint32_t>(db.execAndGet("PRAGMA page_count").getInt()) + 1;
    db.exec("BEGIN");
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        db.exec("INSERT INTO playlist_track (trackId, position) VALUES ('p" + n + "', " + n + ")");
    }
    db.exec("COMMIT");
    // Read before the plays are inserted, so the range ends with the playlist's own growth.
    filled.playlistLast = static_cast<std::uint32_t>(db.execAndGet("PRAGMA page_count").getInt());
    // The times rise from 300 to 304, so h4 is the latest play and comes first in the recent list.
    for (int i = 0; i < 5; ++i)
        db.exec("INSERT INTO played_track VALUES ('h" + std::to_string(i) + "', " + std::to_string(300 + i) + ")");
    return filled;
}

// A damaged user.db, found at open (by the quick check, or because it is no database at all) or by a read once it
// is open: the damaged file is copied aside as it was before anything is written, what still reads is carried into
// a new file in its place, the user data stays saved, and the mend says which kinds could not all be kept.
TEST_F(UserDataTest, ADamagedFileIsCopiedAsideAndWhatStillReadsIsKept) {
    using database::UserTable;
    using orv::testing::Damage;
    // Tells when the file is spoiled: before the UserData is built, or after it has opened a sound
    // file.
    enum class Found { AT_OPEN, BY_A_READ };
    const struct {
        const char* name;
        std::optional<Damage> damage;  // none: the file is garbage bytes
        Found found;
        // The kinds the mend must report as incomplete. A list of all four also marks the case
        // where nothing can be read, and the checks below branch on its size.
        std::vector<UserTable> notAllKept;
    } cases[] = {
        {"pages of the playlist overwritten", Damage::PAGES_OVERWRITTEN, Found::AT_OPEN, {UserTable::PLAYLIST}},
        {"cut short in the playlist", Damage::CUT_SHORT, Found::AT_OPEN, {UserTable::PLAYLIST}},
        {"a bad header", Damage::BAD_HEADER, Found::AT_OPEN, {}},  // the pages still read, and all they hold
        {"garbage bytes",
         std::nullopt,
         Found::AT_OPEN,
         {UserTable::FAVORITE_GAMES, UserTable::FAVORITE_TRACKS, UserTable::PLAY_HISTORY, UserTable::PLAYLIST}},
        {"pages overwritten while open", Damage::PAGES_OVERWRITTEN, Found::BY_A_READ, {UserTable::PLAYLIST}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, above all its damaged copy, which would otherwise be
        // there before this case's mend.
        for (const char* suffix : {"", "-wal", "-shm", ".damaged", ".damaged-wal"})
            std::filesystem::remove(path.string() + suffix);
        const FilledUserFile filled = fillUserFile(path);
        // Keeps the damage inside the playlist, with rows left around it. If its pages were 11 to
        // 40, third would be 29 / 3 = 9: the overwriting gets the bounds 20 and 29, and the cut
        // gets 11 + 27 / 2 = 24, about the middle.
        const std::uint32_t third = (filled.playlistLast - filled.playlistFirst) / 3;
        auto spoil = [&] {
            if (!c.damage) {
                writeBytes(path, std::string(4096, '\x5a') + "not sql");
            } else if (*c.damage == Damage::CUT_SHORT) {
                orv::testing::damage(path, *c.damage, filled.playlistFirst + 3 * third / 2);
            } else {
                orv::testing::damage(path, *c.damage, filled.playlistFirst + third, filled.playlistFirst + 2 * third);
            }
        };
        if (c.found == Found::AT_OPEN)
            spoil();
        // Taken before the UserData exists, as the mend puts a new file in this place. When the
        // damage comes later, the value is read again after it.
        std::string damaged = readBytes(path);

        Reports reports;
        auto userData = createUserData(reports.services(path));
        // The first read opens the file, and a file spoiled beforehand is mended within this call.
        // Favorites lie outside the damaged pages, so all ten come back unless the file was
        // garbage.
        EXPECT_EQ(userData->favorites()->allFavorites().games.size(), c.notAllKept.size() == 4 ? 0u : 10u);
        EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
        if (c.found == Found::BY_A_READ) {
            // The file was sound when it was opened, so a mend counted here would not be caused by
            // the damage done next.
            EXPECT_EQ(userData->mends().value().count, 0);
            spoil();
            damaged = readBytes(path);
        }
        // In the last case this read is the one that meets the damage: the call itself mends the
        // file and returns the rows that were kept instead of throwing.
        const Ids playlist = userData->playlist()->trackIds();

        const auto mends = userData->mends().value();
        // The reads made before and during the mend must not start another one.
        EXPECT_EQ(mends.count, 1);
        EXPECT_EQ(mends.last.notAllKept, c.notAllKept);
        EXPECT_EQ(mends.last.damagedCopy, path.string() + ".damaged");
        EXPECT_EQ(readBytes(path.string() + ".damaged"), damaged) << "the copy is the damaged file as it was";
        {
            // One line says what was kept and where the copy is; no migration was due, so no copy was missed.
            std::lock_guard lock(reports.mutex);
            ASSERT_EQ(reports.warned.size(), 1u);
            EXPECT_TRUE(reports.warned[0].starts_with(
                "The user's database was damaged and is mended: " + std::to_string(mends.last.rowsKept) + " rows kept"))
                << reports.warned[0];
            EXPECT_TRUE(reports.warned[0].ends_with("the damaged file is kept at " + path.string() + ".damaged"));
            reports.warned.clear();
        }
        // The block above has ended and released the mutex, which this call locks again; a
        // std::mutex cannot be locked twice by one thread.
        EXPECT_EQ(reports.loggedStartingWith(NO_SAFETY_COPY), 0u);
        if (c.notAllKept.size() == 4) {
            EXPECT_TRUE(playlist.empty());
            EXPECT_EQ(mends.last.rowsKept, 0);
        } else {
            // Rows before and after the damaged pages, in their order.
            ASSERT_GT(playlist.size(), 100u);
            if (c.notAllKept.empty()) {
                EXPECT_EQ(playlist.size(), 3000u);
            } else {
                EXPECT_LT(playlist.size(), 3000u);
            }
            EXPECT_EQ(playlist.front(), "p0");
            // Compares the numbers after the p, because as text p10 would sort before p9.
            EXPECT_TRUE(std::is_sorted(playlist.begin(), playlist.end(), [](const auto& a, const auto& b) {
                return std::stoi(a.substr(1)) < std::stoi(b.substr(1));
            }));
            EXPECT_EQ(userData->favorites()->allFavorites().tracks.size(), 5u);
            Collected<Ids> recent(userData->playHistory()->recentTrackIds());
            EXPECT_EQ(recent.waitFor(1).front(), (Ids{"h4", "h3", "h2", "h1", "h0"}));
            // Ten games, five tracks and five plays are added to the playlist rows that were read;
            // with the bad header that makes 20 + 3000 = 3020.
            EXPECT_EQ(mends.last.rowsKept, static_cast<std::int64_t>(10 + 5 + 5 + playlist.size()));
        }
        // A change is saved in the new file, and the next run finds it sound.
        userData->favorites()->setGameFavorite("new", true);
        EXPECT_EQ(userData->failedSaves().value(), 0);
        // Lets go of the file before the next run opens it, so the second UserData works from what
        // was stored.
        userData.reset();
        auto again = createUserData(reports.services(path));
        const auto games = again->favorites()->allFavorites().games;
        EXPECT_TRUE(std::any_of(games.begin(), games.end(), [](const auto& game) { return game.id == "new"; }));
        // The count belongs to one run, so 0 means that the new file needed no mending.
        EXPECT_EQ(again->mends().value().count, 0);
        EXPECT_EQ(reports.loggedStartingWith(std::string(NOT_OPENED)), 0u);
    }
}

TEST_F(UserDataTest, TenCollectorsAtOnceCauseOneOpening) {
    std::atomic<int> openings = 0;
    // A worker for each collector: the opening goes on once all ten have begun to wait for the decision.
    constexpr int COLLECTORS = 10;
    auto io = std::make_shared<platform::concurrent::ThreadPool>("a test pool", "orv-test", COLLECTORS);
    // Built directly instead of through createUserData, so the test can supply the step that runs
    // before the opening and count its calls.
    auto userData = std::make_shared<UserData>(
        database::createUserDatabase(path, io),
        [&] {
            ++openings;
            // Holds the opening back until ten tasks have started on the pool. Without the wait
            // the first collector could finish the opening before the others asked, and the test
            // would pass without a race.
            EXPECT_TRUE(orv::testing::waitUntil([&] { return io->tasksStarted() >= COLLECTORS; }));
        },
        [](std::exception_ptr) { FAIL() << "the opening failed"; }, [] { return std::int64_t{1}; });

    std::vector<std::unique_ptr<Collected<Ids>>> collectors;
    for (int i = 0; i < COLLECTORS; ++i)
        collectors.push_back(std::make_unique<Collected<Ids>>(userData->favorites()->favoriteGameIds()));
    for (auto& collector : collectors) {
        auto values = collector->waitFor(1);
        // Each collector must get its first value from the one shared opening, neither missing it
        // nor seeing it twice.
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values.front(), Ids{});
    }
    EXPECT_EQ(openings.load(), 1);
    EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
}

TEST_F(UserDataTest, AThrowingSafetyCopyStillOpens) {
    // The step before the opening throws an ordinary error. It must not reach the caller or the
    // failure handler, and the saved database is still chosen.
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
            // Only the first attempt is cancelled; the second passes, so the count also shows that
            // the step was run again.
            if (++openings == 1)
                throw platform::concurrent::CancelledError{};
        },
        [](std::exception_ptr) { FAIL() << "the opening failed"; }, [] { return std::int64_t{1}; });
    // A cancellation is passed on to the caller, unlike the failed copy in the test before. The
    // state stays Opening, as it says nothing about whether the file can be opened.
    EXPECT_THROW(userData->favorites()->allFavorites(), platform::concurrent::CancelledError);
    EXPECT_EQ(userData->state().value(), UserDataState{state::Opening{}});

    userData->favorites()->setTrackFavorite("t", true);
    EXPECT_EQ(openings.load(), 2);
    EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
}

TEST_F(UserDataTest, AnOldFileIsCopiedBeforeItsMigration) {
    {
        SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Builds a version 1 file by hand, with just the two favorites tables. The connection
        // closes with the block, before the app opens the same file.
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
    // The row written under version 1 must come through the migration with its own time, 10, and
    // not the clock's 1234.
    EXPECT_EQ(userData->favorites()->allFavorites().games, (std::vector<Favorite>{{"g1", 10}}));
    EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});
    // Opening read-only creates nothing, so a missing copy throws here. Its version is still 1,
    // which shows that it was taken before the migration.
    SQLite::Database copy((path.string() + ".before-migration"), SQLite::OPEN_READONLY);
    EXPECT_EQ(copy.execAndGet("PRAGMA user_version").getInt(), 1);
    EXPECT_EQ(reports.loggedStartingWith(NO_SAFETY_COPY), 0u);
}

TEST_F(UserDataTest, ACollectorStartedBeforeTheDecisionFollowsTheChosenStream) {
    auto userData = createUserData(reports.services(path));
    // The collector starts while it is still open whether saved data or memory will serve, so it
    // has to switch to the chosen stream later.
    Collected<PlaylistChange> changes(userData->playlist()->changes());
    userData->playlist()->add({"a"});  // opens; the collector subscribes on the IO pool
    // Wait until the collector follows the saved stream, then emit once more.
    for (int i = 0; i < 200 && changes.settled().empty(); ++i)
        userData->playlist()->add({"b" + std::to_string(i)});
    auto seen = changes.settled();
    ASSERT_FALSE(seen.empty());
    // How many changes were seen depends on timing, so only their content is checked: each add
    // brought one entry.
    for (auto& change : seen)
        EXPECT_EQ(change, PlaylistChange{playlist_change::Added{1}});
}

// A change that the open user.db refuses (another program holds its write lock past the busy timeout, or the file can
// only be read) fails to its caller, is counted for the notice, and leaves the flows at what is stored. A lock that
// ends lets the next change through; a file opened read-only stays so for the run.
TEST_F(UserDataTest, AChangeTheOpenFileRefusesIsCountedAndTheListsKeepWhatIsStored) {
    {
        // Stores one favorite and one entry, then closes with the block, so the refusals meet a
        // file that is already set up.
        auto first = createUserData(reports.services(path));
        first->favorites()->setGameFavorite("kept", true);
        first->playlist()->add({"p"});
    }
    struct Case {
        const char* what;
        std::function<std::shared_ptr<void>()> refuse;  // holds the refusal while it lives; none when it cannot
        // True when writing works again in the same run once the refusal is gone; false when the
        // run stays read-only.
        bool endsWithTheRefusal;
    };
    const std::vector<Case> cases = {
        {"a read-only file",
         [&]() -> std::shared_ptr<void> {
             // The object is returned as shared_ptr<void>, which still destroys it as its real
             // type, so dropping the last pointer ends the refusal. An empty pointer means that
             // the file could be written all the same.
             auto readOnly = std::make_shared<orv::testing::ReadOnlyFile>(path);
             return readOnly->holds() ? readOnly : nullptr;
         },
         false},
        {"locked by another connection",
         [&]() -> std::shared_ptr<void> {
             auto locker = std::make_shared<SQLite::Database>(path.string(), SQLite::OPEN_READWRITE);
             // The transaction is never committed; destroying the connection rolls it back and
             // frees the lock. Reading still works meanwhile, as the checks below need.
             locker->exec("BEGIN EXCLUSIVE");
             return locker;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In force before the UserData is built, so the opening itself has to succeed on a file
        // that takes no writes.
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
        // The two favorite changes and the playlist change count, which makes 3 of the four calls
        // that threw.
        EXPECT_EQ(userData->failedSaves().value(), 3) << "a play recorded is no change of the user's";
        // One value in all: a refused change must not show in the list for a moment and then be
        // taken back.
        EXPECT_EQ(gameIds.settled(), std::vector<Ids>{Ids{"kept"}});
        EXPECT_EQ(userData->playlist()->trackIds(), Ids{"p"});
        EXPECT_EQ(userData->state().value(), UserDataState{state::Open{}});

        refusal.reset();
        if (c.endsWithTheRefusal) {
            userData->favorites()->setGameFavorite("new", true);
            // The favorite kept from the start and the new one make 2. The new one is then
            // removed, so the file holds again what it held at the start.
            EXPECT_EQ(userData->favorites()->allFavorites().games.size(), 2u);
            userData->favorites()->setGameFavorite("new", false);
            EXPECT_EQ(userData->failedSaves().value(), 3);
        } else {
            // The file can be written again by now, but this UserData opened it read-only and goes
            // on refusing.
            EXPECT_ANY_THROW(userData->favorites()->setGameFavorite("new", true));
            EXPECT_EQ(createUserData(reports.services(path))->favorites()->allFavorites().games.size(), 1u)
                << "the next run opens it writable again";
        }
    }
}

}  // namespace
}  // namespace orv::core::userdata
