// The playlist-file jobs over a real user.db playlist, a fake catalog and in-memory files, all on a main
// dispatcher pumped by hand (the IO work runs there too).
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogdata/tests/FakeCatalogRepository.hpp"
#include "core/database/UserDatabase.hpp"
#include "core/userdata/FavoritesBackupException.hpp"
#include "core/userdata/RoomPlaylistRepository.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "platform/files/IoError.hpp"
#include "services/favoritesbackup/tests/MemoryBackupFile.hpp"
#include "services/library/tests/RecordingLog.hpp"
#include "services/playlistfiles/PlaylistFileJobs.hpp"
#include "testing/TempDir.hpp"

namespace orv::services::playlistfiles {
namespace {

namespace concurrent = platform::concurrent;
using core::userdata::BackupProblem;
using core::userdata::FavoritesBackupException;
using core::userdata::PlaylistNotice;
using core::userdata::PlaylistOutcome;
using core::userdata::PlaylistProblem;
using core::userdata::PlaylistWork;
using Exported = core::userdata::playlist_outcome::Exported;
using Imported = core::userdata::playlist_outcome::Imported;
using Failed = core::userdata::playlist_outcome::Failed;
using MemoryFile = services::favoritesbackup::testing::MemoryBackupFile;
using Ids = std::vector<std::string>;

const std::string HEADER = "#EXTM3U\n#PLAYLIST:Orveltide\n";

class PlaylistFileJobsTest : public concurrent::testing::MainThreadTest {
  protected:
    orv::testing::TempDir folder{"orveltide-playlist"};
    std::shared_ptr<core::database::UserDatabase> database = core::database::createUserDatabase(folder / "user.db");
    std::shared_ptr<core::userdata::RoomPlaylistRepository> playlist =
        std::make_shared<core::userdata::RoomPlaylistRepository>(
            std::shared_ptr<core::database::PlaylistDao>(database, &database->playlistDao()));
    std::shared_ptr<core::catalogdata::testing::FakeCatalogRepository> catalog =
        std::make_shared<core::catalogdata::testing::FakeCatalogRepository>();
    std::shared_ptr<services::library::testing::RecordingLog> log =
        std::make_shared<services::library::testing::RecordingLog>();
    PlaylistFileJobs files{playlist, catalog, [] { return std::int64_t{1'700'000'000'000}; }, log, main};

    void run(concurrent::Task<void> job) {
        scope->launch(std::move(job));
        main->runUntilIdle();
    }

    // The catalog's tracks a and b of game G.
    void knownCatalog() {
        catalog->addGame("g", "G");
        catalog->addTrack("a", "g", "A", 1000);
        catalog->addTrack("b", "g", "B", 2000);
    }

    std::optional<PlaylistOutcome> lastOutcome() {
        const std::optional<PlaylistNotice> notice = files.notice().value();
        return notice ? std::optional(notice->outcome) : std::nullopt;
    }
};

TEST_F(PlaylistFileJobsTest, ExportingAnEmptyPlaylistWritesTheHeaderOnly) {
    auto file = std::make_shared<MemoryFile>();
    run(files.exportTo(file));
    EXPECT_EQ(file->text(), HEADER);
    EXPECT_EQ(files.notice().value(), (PlaylistNotice{1, Exported{0}}));
    EXPECT_EQ(files.working().value(), std::nullopt);
}

TEST_F(PlaylistFileJobsTest, ExportsEveryEntryAndSharesTheSameTextWithoutANotice) {
    catalog->addGame("g", "G");
    catalog->addTrack("t", "g", "T", 95'500);
    playlist->add({"t", "unknown"});
    auto file = std::make_shared<MemoryFile>();
    run(files.exportTo(file));
    const std::string expected = HEADER +
                                 "#EXTINF:96,G - T\norveltide:track:t\n"
                                 "#EXTINF:-1,\norveltide:track:unknown\n";
    EXPECT_EQ(file->text(), expected);
    EXPECT_EQ(lastOutcome(), PlaylistOutcome(Exported{2}));

    std::vector<std::string> delivered;
    const auto deliver = [&delivered](std::optional<std::string> unshown) {
        return [&delivered, unshown](const std::vector<std::uint8_t>& bytes, std::stop_token) {
            delivered.emplace_back(bytes.begin(), bytes.end());
            return unshown;
        };
    };
    run(files.share(deliver(std::nullopt)));
    EXPECT_EQ(delivered, Ids{expected});
    EXPECT_EQ(files.notice().value(), (PlaylistNotice{1, Exported{2}})) << "a shown share publishes nothing";
    EXPECT_TRUE(log->lines().empty());

    // A file nothing could show is told by its place.
    run(files.share(deliver("/home/u/shared/list.m3u8")));
    EXPECT_EQ(files.notice().value(),
              (PlaylistNotice{2, core::userdata::playlist_outcome::SharedAt{"/home/u/shared/list.m3u8"},
                              PlaylistWork::SHARING}));
    EXPECT_EQ(log->lines(), Ids{"info: The shared playlist is at /home/u/shared/list.m3u8"});

    // A file that cannot be written is a failure of the share.
    run(files.share([](const std::vector<std::uint8_t>&, std::stop_token) -> std::optional<std::string> {
        throw platform::files::IoError("No space left on device");
    }));
    EXPECT_EQ(files.notice().value(), (PlaylistNotice{3, Failed{PlaylistProblem::OTHER}, PlaylistWork::SHARING}));
}

TEST_F(PlaylistFileJobsTest, ImportKeepsTheKnownTracksInFileOrderAfterTheRebuild) {
    knownCatalog();
    playlist->add({"old"});
    catalog->building.setValue(true);
    run(files.importFrom(std::make_shared<MemoryFile>(
        "#EXTM3U\norveltide:track:a\norveltide:track:b\norveltide:track:a\norveltide:track:x\n")));
    EXPECT_EQ(files.working().value(), PlaylistWork::IMPORTING);
    EXPECT_EQ(playlist->trackIds(), Ids{"old"});

    catalog->building.setValue(false);
    main->runUntilIdle();
    EXPECT_EQ(playlist->trackIds(), (Ids{"a", "b"}));
    EXPECT_EQ(lastOutcome(), PlaylistOutcome(Imported{2, 1}));
    EXPECT_EQ(log->lines(), Ids{"info: Playlist imported: 2 of 3; the rest are not in the library"});
    EXPECT_EQ(files.working().value(), std::nullopt);
}

TEST_F(PlaylistFileJobsTest, RefusedImportsLeaveThePlaylistAsItWas) {
    knownCatalog();
    playlist->add({"b", "old"});
    struct Case {
        std::string name;
        std::string content;
        std::exception_ptr failure;
        PlaylistProblem problem;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {"only unknown tracks", "orveltide:track:x\norveltide:track:y\norveltide:track:x\n", nullptr,
         PlaylistProblem::NOTHING_IN_LIBRARY,
         "warn: Playlist importing failed (NOTHING_IN_LIBRARY): None of the file's 2 tracks is in the library"},
        {"file paths", "#EXTM3U\n/music/a.nsf\nOrveltide:Track:a\n", nullptr, PlaylistProblem::NOT_A_PLAYLIST,
         "warn: Playlist importing failed (NOT_A_PLAYLIST): Not a Orveltide playlist: no track of this app's"},
        {"invalid UTF-8", "orveltide:track:a\n\xC0\xAF", nullptr, PlaylistProblem::NOT_A_PLAYLIST,
         "warn: Playlist importing failed (NOT_A_PLAYLIST): Not a Orveltide playlist: not UTF-8"},
        {"a newer backup", "", std::make_exception_ptr(FavoritesBackupException(BackupProblem::NEWER_VERSION, "v2")),
         PlaylistProblem::NOT_A_PLAYLIST, "warn: Playlist importing failed (NEWER_VERSION): v2"},
        {"no file manager", "",
         std::make_exception_ptr(FavoritesBackupException(BackupProblem::NO_FILE_MANAGER, "No picker")),
         PlaylistProblem::NO_APP, "warn: Playlist importing failed (NO_FILE_MANAGER): No picker"},
        {"an unreadable file", "", std::make_exception_ptr(platform::files::IoError("The file could not be read")),
         PlaylistProblem::NOT_READABLE, "warn: Playlist importing failed (NOT_READABLE): The file could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t logged = log->lines().size();
        auto file = std::make_shared<MemoryFile>(c.content);
        file->failure = c.failure;
        run(files.importFrom(file));
        EXPECT_EQ(lastOutcome(), PlaylistOutcome(Failed{c.problem}));
        EXPECT_EQ(files.notice().value()->work, PlaylistWork::IMPORTING);
        EXPECT_EQ(playlist->trackIds(), (Ids{"b", "old"}));
        ASSERT_EQ(log->lines().size(), logged + 1);
        EXPECT_EQ(log->lines().back(), c.logLine);
    }
    EXPECT_TRUE(errors.messages().empty());
}

TEST_F(PlaylistFileJobsTest, EveryOutcomeIsANewNoticeUntilItIsAcknowledged) {
    std::vector<std::string> seen;
    const concurrent::Subscription notices = files.notice().collect(main, [&](const auto& notice) {
        seen.push_back(notice ? "notice " + std::to_string(notice->number) : "no notice");
    });
    const concurrent::Subscription working = files.working().collect(
        main, [&](const auto& work) { seen.push_back(work ? "working " + std::string(nameOf(*work)) : "idle"); });
    run(files.exportTo(std::make_shared<MemoryFile>()));
    run(files.exportTo(std::make_shared<MemoryFile>()));
    EXPECT_EQ(seen, (Ids{"no notice", "idle", "working EXPORTING", "notice 1", "idle", "working EXPORTING", "notice 2",
                         "idle"}));
    EXPECT_EQ(files.notice().value(), (PlaylistNotice{2, Exported{0}}));

    files.acknowledge(1);
    EXPECT_EQ(files.notice().value(), (PlaylistNotice{2, Exported{0}}));
    files.acknowledge(2);
    EXPECT_EQ(files.notice().value(), std::nullopt);
}

TEST_F(PlaylistFileJobsTest, ACancelledSavePublishesNothing) {
    auto dismissed = std::make_shared<MemoryFile>();
    dismissed->failure = std::make_exception_ptr(concurrent::CancelledError{});
    run(files.exportTo(dismissed));
    EXPECT_EQ(files.notice().value(), std::nullopt);
    EXPECT_EQ(files.working().value(), std::nullopt);
    EXPECT_TRUE(log->lines().empty());
    EXPECT_TRUE(errors.messages().empty());

    run(files.exportTo(std::make_shared<MemoryFile>()));
    EXPECT_EQ(files.notice().value(), (PlaylistNotice{1, Exported{0}}));
}

}  // namespace
}  // namespace orv::services::playlistfiles
