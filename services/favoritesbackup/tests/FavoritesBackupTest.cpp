// The backup and restore jobs over the in-memory favorites, a fake catalog and in-memory files, all on a main
// dispatcher pumped by hand (the IO work runs there too).
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/catalogdata/tests/FakeCatalogRepository.hpp"
#include "core/userdata/FavoritesBackupException.hpp"
#include "core/userdata/FavoritesBackupFile.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "platform/files/IoError.hpp"
#include "services/favoritesbackup/FavoritesBackup.hpp"
#include "services/favoritesbackup/tests/MemoryBackupFile.hpp"
#include "services/library/tests/RecordingLog.hpp"

namespace orv::services::favoritesbackup {
namespace {

namespace concurrent = platform::concurrent;
using core::userdata::BackupProblem;
using core::userdata::Favorite;
using core::userdata::Favorites;
using core::userdata::FavoritesBackupException;
using core::userdata::FavoritesBackupFile;
using Saved = backup_outcome::Saved;
using Restored = backup_outcome::Restored;
using Failed = backup_outcome::Failed;
using MemoryFile = testing::MemoryBackupFile;

// The favorites, catalog and log are declared before the backup because it is constructed from
// them. Tests keep using the same objects to prepare a job and to look at what it did.
class FavoritesBackupTest : public concurrent::testing::MainThreadTest {
  protected:
    std::shared_ptr<core::userdata::UnsavedFavoritesRepository> favorites =
        std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return 0; });
    std::shared_ptr<core::catalogdata::testing::FakeCatalogRepository> catalog =
        std::make_shared<core::catalogdata::testing::FakeCatalogRepository>();
    std::shared_ptr<services::library::testing::RecordingLog> log =
        std::make_shared<services::library::testing::RecordingLog>();
    // The clock is fixed, so the text of a written file can be compared as a whole. The main
    // dispatcher stands in the place of io, so a job moves only while a test pumps it.
    FavoritesBackup backup{favorites, catalog, [] { return std::int64_t{1'700'000'000'000}; }, log, main};

    // Returns when nothing is left to run, which is not the same as the job being done: a restore
    // waiting for a catalog build is still suspended and holds the lock.
    void run(concurrent::Task<void> job) {
        scope->launch(std::move(job));
        main->runUntilIdle();
    }

    // A catalog with the game g1 "Game One" and its track t1 "Song".
    void knownCatalog() {
        catalog->addGame("g1", "Game One");
        catalog->addTrack("t1", "g1", "Song");
    }
};

TEST_F(FavoritesBackupTest, BackingUpNothingWritesAnEmptyRoot) {
    auto file = std::make_shared<MemoryFile>();
    run(backup.backUp(file));
    // The expected text comes from the same writer, so this checks what the job hands to it, the
    // time and the two lists, and not the file format.
    EXPECT_EQ(file->text(), FavoritesBackupFile::write(1'700'000'000'000, {}, {}));
    EXPECT_EQ(backup.lastOutcome().value(), BackupOutcome(Saved{0}));
    EXPECT_EQ(backup.working().value(), std::nullopt);
}

TEST_F(FavoritesBackupTest, BacksUpEveryFavoriteWithTheTitlesTheCatalogKnows) {
    knownCatalog();
    // One game and one track are in the catalog, the other two are not. All four must reach the
    // file with their times.
    favorites->addAll(Favorites{{{"g1", 30}, {"gone", 20}}, {{"t1", 10}, {"lost", 5}}});
    auto file = std::make_shared<MemoryFile>();
    run(backup.backUp(file));
    EXPECT_EQ(file->text(), FavoritesBackupFile::write(
                                1'700'000'000'000,
                                {{{"g1", 30}, "Game One", std::nullopt}, {{"gone", 20}, std::nullopt, std::nullopt}},
                                {{{"t1", 10}, "Song", "Game One"}, {{"lost", 5}, std::nullopt, std::nullopt}}));
    EXPECT_EQ(backup.lastOutcome().value(), BackupOutcome(Saved{4}));
    // One query per favorite track, known or not. The game titles come from the game list and cost
    // no track query.
    EXPECT_EQ(catalog->playableTrackCalls(), 2);
    // Unknown favorites are normal in a save, so they are not logged, unlike in a restore.
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(FavoritesBackupTest, RestoresWhatTheCatalogKnowsWithTheTimesOfTheFile) {
    knownCatalog();
    // The entries have no titles, so the restore can match by id alone. "lost" stands before "t1"
    // so that the kept track has index 1 in the file but 0 in the result, which would reveal a
    // mix-up of the two positions.
    const std::string document = FavoritesBackupFile::write(
        1, {{{"g1", 30}, std::nullopt, std::nullopt}, {{"gone", 20}, std::nullopt, std::nullopt}},
        {{{"lost", 5}, std::nullopt, std::nullopt}, {{"t1", 10}, std::nullopt, std::nullopt}});
    auto file = std::make_shared<MemoryFile>(document);
    // Declared before the subscription and so destroyed after it, since the collector writes into
    // this vector.
    std::vector<std::int32_t> counts;
    const concurrent::Subscription counting =
        backup.favoriteCount().collect(main, [&](std::int32_t count) { counts.push_back(count); });

    run(backup.restore(file));
    // 8 * 1024 * 1024 = 8'388'608, the limit the job passes on to the file.
    EXPECT_EQ(file->readLimit, 8'388'608u);
    const Favorites restored{{{"g1", 30}}, {{"t1", 10}}};
    EXPECT_EQ(favorites->allFavorites(), restored);
    EXPECT_EQ(backup.lastOutcome().value(), BackupOutcome(Restored{2}));
    EXPECT_EQ(log->lines(),
              std::vector<std::string>{"info: Favorites restored: 2 of 4; the rest are not in the library"});
    EXPECT_EQ(counts.back(), 2);

    // The same file again: the same count, and the favorites stay as they are.
    favorites->setTrackFavorite("t1", true);
    // t1 and g1 are favorites already, yet both count again, and t1 keeps the time 10.
    run(backup.restore(std::make_shared<MemoryFile>(document)));
    EXPECT_EQ(favorites->allFavorites(), restored);
    EXPECT_EQ(backup.lastOutcome().value(), BackupOutcome(Restored{2}));
}

TEST_F(FavoritesBackupTest, RestoringOnlyUnknownFavoritesAddsNothing) {
    knownCatalog();
    // "g1" is listed among the tracks here. The catalog knows it as a game only, and games and
    // tracks are looked up separately, so it is dropped as well: 0 of 3.
    run(backup.restore(std::make_shared<MemoryFile>(FavoritesBackupFile::write(
        1, {{{"gone", 1}, std::nullopt, std::nullopt}},
        {{{"lost", 2}, std::nullopt, std::nullopt}, {{"g1", 3}, std::nullopt, std::nullopt}}))));
    EXPECT_EQ(favorites->allFavorites(), Favorites{});
    EXPECT_EQ(backup.lastOutcome().value(), BackupOutcome(Restored{0}));
    EXPECT_EQ(log->lines(),
              std::vector<std::string>{"info: Favorites restored: 0 of 3; the rest are not in the library"});
}

TEST_F(FavoritesBackupTest, ARestoreDuringARebuildWaitsAndChecksTheNewCatalog) {
    // Set before the job starts, so the restore gets through reading the file and then stops at
    // its wait for the build.
    catalog->building.setValue(true);
    run(backup.restore(
        std::make_shared<MemoryFile>(FavoritesBackupFile::write(1, {{{"g1", 7}, std::nullopt, std::nullopt}}, {}))));
    // The waiting job still counts as running, and no outcome is out yet.
    EXPECT_EQ(backup.working().value(), BackupWork::RESTORING);
    EXPECT_EQ(backup.lastOutcome().value(), std::nullopt);

    // The game is added while the build is still on. The restore finds it only because it asks for
    // the games after the wait; a list taken at its start would have given Restored{0}.
    catalog->addGame("g1", "Built meanwhile");
    catalog->building.setValue(false);
    main->runUntilIdle();
    EXPECT_EQ(favorites->allFavorites(), (Favorites{{{"g1", 7}}, {}}));
    EXPECT_EQ(backup.lastOutcome().value(), BackupOutcome(Restored{1}));
    EXPECT_EQ(backup.working().value(), std::nullopt);
}

TEST_F(FavoritesBackupTest, RequestsRunOneAfterTheOtherInTheirOrder) {
    knownCatalog();
    favorites->addAll(Favorites{{{"g1", 1}}, {}});
    // The build keeps the restore inside the lock, which leaves time for the backup to queue up
    // behind it.
    catalog->building.setValue(true);
    auto restoring = std::make_shared<MemoryFile>(FavoritesBackupFile::write(1, {}, {}));
    auto saving = std::make_shared<MemoryFile>();
    std::optional<BackupWork> workingAtWrite;
    std::optional<BackupOutcome> outcomeAtWrite;
    // Called from within the backup's file access, the one moment to see what is published while
    // the second job is at work.
    saving->onCall = [&] {
        workingAtWrite = backup.working().value();
        outcomeAtWrite = backup.lastOutcome().value();
    };
    scope->launch(backup.restore(restoring));
    scope->launch(backup.backUp(saving));
    main->runUntilIdle();
    // The backup waits for the lock and does not show.
    EXPECT_EQ(backup.working().value(), BackupWork::RESTORING);
    // Nothing has been written, so the backup's body has not got past the lock.
    EXPECT_TRUE(saving->content.empty());

    catalog->building.setValue(false);
    main->runUntilIdle();
    EXPECT_EQ(workingAtWrite, BackupWork::SAVING);
    // The first job's outcome was published before the second one wrote. It is 0 because the
    // restored file lists nothing, although g1 is a favorite already.
    EXPECT_EQ(outcomeAtWrite, BackupOutcome(Restored{0}));
    EXPECT_EQ(backup.lastOutcome().value(), BackupOutcome(Saved{1}));
    EXPECT_EQ(backup.working().value(), std::nullopt);
}

TEST_F(FavoritesBackupTest, FailuresBecomeOutcomesAndChangeNoFavorite) {
    knownCatalog();
    // For a restore, content is what the file delivers; failure, when set, is the exception the
    // file access raises. The log line is compared in full, including its level.
    struct Case {
        std::string name;
        bool restore;
        std::string content;
        std::exception_ptr failure;
        BackupOutcome outcome;
        std::string logLine;
    };
    // A FavoritesBackupException gives a warning with the problem's name, any other exception here
    // an error with OTHER. The oversized case holds 8'388'609 bytes, one more than the limit given
    // to the read, and shows that the parser refuses such content even when the file hands it
    // over.
    const std::vector<Case> cases = {
        {"a text file", true, "Just some notes.\n", nullptr, Failed{BackupProblem::NOT_A_BACKUP},
         "warn: Favorites restoring failed (NOT_A_BACKUP): Not a favorites backup: syntax error at character 0"},
        {"a newer backup", true, "<favorites version='2'><game id='g1'/></favorites>", nullptr,
         Failed{BackupProblem::NEWER_VERSION}, "warn: Favorites restoring failed (NEWER_VERSION): Version 2"},
        {"more than 8 MiB handed over", true, std::string(8'388'609, ' '), nullptr, Failed{BackupProblem::NOT_A_BACKUP},
         "warn: Favorites restoring failed (NOT_A_BACKUP): Not a favorites backup: 8388609 bytes"},
        {"an unreadable file", true, "",
         std::make_exception_ptr(platform::files::IoError("The file could not be read")), Failed{BackupProblem::OTHER},
         "error: Favorites restoring failed: The file could not be read"},
        {"a refused read", true, "",
         std::make_exception_ptr(FavoritesBackupException(BackupProblem::NO_PERMISSION, "Not allowed to read")),
         Failed{BackupProblem::NO_PERMISSION}, "warn: Favorites restoring failed (NO_PERMISSION): Not allowed to read"},
        {"a full disk", false, "", std::make_exception_ptr(FavoritesBackupException(BackupProblem::NO_SPACE, "Full")),
         Failed{BackupProblem::NO_SPACE}, "warn: Favorites saving failed (NO_SPACE): Full"},
        {"a failed write", false, "", std::make_exception_ptr(std::runtime_error("Disk gone")),
         Failed{BackupProblem::OTHER}, "error: Favorites saving failed: Disk gone"},
    };
    // All cases share one fixture, so the log and the last outcome carry over from case to case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With g1 present there is something to lose, so an unwanted change to the favorites would
        // show in the comparison.
        favorites->addAll(Favorites{{{"g1", 1}}, {}});
        const Favorites before = favorites->allFavorites();
        const std::size_t logged = log->lines().size();
        auto file = std::make_shared<MemoryFile>(c.content);
        file->failure = c.failure;
        run(c.restore ? backup.restore(file) : backup.backUp(file));
        EXPECT_EQ(backup.lastOutcome().value(), c.outcome);
        EXPECT_EQ(backup.working().value(), std::nullopt);
        EXPECT_EQ(favorites->allFavorites(), before);
        // An ASSERT, because the next check would otherwise look at the line of an earlier case,
        // or at the back of an empty list.
        ASSERT_EQ(log->lines().size(), logged + 1);
        EXPECT_EQ(log->lines().back(), c.logLine);
    }
    EXPECT_TRUE(errors.messages().empty());
}

TEST_F(FavoritesBackupTest, ACancelledWriteKeepsTheLastOutcome) {
    run(backup.backUp(std::make_shared<MemoryFile>()));
    // Gives the cancelled job an outcome to preserve; without it, an untouched outcome and a
    // cleared one would look alike.
    ASSERT_EQ(backup.lastOutcome().value(), BackupOutcome(Saved{0}));

    auto dismissed = std::make_shared<MemoryFile>();
    dismissed->failure = std::make_exception_ptr(concurrent::CancelledError{});
    run(backup.backUp(dismissed));
    EXPECT_EQ(backup.lastOutcome().value(), BackupOutcome(Saved{0}));
    EXPECT_EQ(backup.working().value(), std::nullopt);
    EXPECT_TRUE(log->lines().empty());
    EXPECT_TRUE(errors.messages().empty());

    // The lock is free again.
    favorites->addAll(Favorites{{{"g", 1}}, {}});
    // Had the cancelled job kept the lock, this one would wait forever and the outcome would still
    // read Saved{0}. The favorite is not in the catalog, but a save counts it.
    run(backup.backUp(std::make_shared<MemoryFile>()));
    EXPECT_EQ(backup.lastOutcome().value(), BackupOutcome(Saved{1}));
}

TEST_F(FavoritesBackupTest, EveryJobWithAnOutcomeCountsAsEndedEvenWhenItEndsAsTheLastOne) {
    EXPECT_EQ(backup.endedJobs().value(), 0);
    std::vector<std::pair<std::int64_t, std::optional<BackupOutcome>>> atEachCount;
    const concurrent::Subscription counting =
        concurrent::Flow<std::int64_t>(backup.endedJobs()).collect(main, [&](std::int64_t ended) {
            // Stores each count with the outcome readable at that moment, which checks that the
            // outcome is published first.
            atEachCount.emplace_back(ended, backup.lastOutcome().value());
        });
    // Delivers the starting count 0 before any job runs, so that it gets its own pair with an
    // absent outcome.
    main->runUntilIdle();
    run(backup.backUp(std::make_shared<MemoryFile>()));
    run(backup.backUp(std::make_shared<MemoryFile>()));
    EXPECT_EQ(backup.lastOutcome().value(), BackupOutcome(Saved{0}));
    auto unreadable = std::make_shared<MemoryFile>("Just some notes.\n");
    run(backup.restore(unreadable));
    auto dismissed = std::make_shared<MemoryFile>();
    dismissed->failure = std::make_exception_ptr(concurrent::CancelledError{});
    run(backup.backUp(dismissed));
    // The same outcome twice is two ends; a cancelled job ends nothing.
    EXPECT_EQ(atEachCount,
              (std::vector<std::pair<std::int64_t, std::optional<BackupOutcome>>>{
                  {0, std::nullopt}, {1, Saved{0}}, {2, Saved{0}}, {3, Failed{BackupProblem::NOT_A_BACKUP}}}));
    // Four jobs ran: two saves and a refused restore count, the cancelled save does not.
    EXPECT_EQ(backup.endedJobs().value(), 3);
}

}  // namespace
}  // namespace orv::services::favoritesbackup
