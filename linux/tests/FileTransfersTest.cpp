// The favorites backup and the playlist saved, restored, imported and shared through the file operations: the real
// services over in-memory favorites and playlist and a fake catalog, the real portal client against a fake portal
// and a fake file manager on the test's own session bus, real files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/catalogdata/tests/FakeCatalogRepository.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "linux/LinuxFiles.hpp"
#include "linux/tests/TestFiles.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/portal/FileAddress.hpp"
#include "platform/portal/FirstAvailableChooser.hpp"
#include "platform/portal/PortalFileChooser.hpp"
#include "platform/portal/tests/FakeDialogProgram.hpp"
#include "platform/portal/tests/FakeFileManager.hpp"
#include "platform/portal/tests/FakePortal.hpp"
#include "services/library/tests/RecordingLog.hpp"
#include "testing/TempDir.hpp"

namespace orv::linux {
namespace {

namespace fs = std::filesystem;
namespace concurrent = platform::concurrent;
using core::userdata::BackupProblem;
using core::userdata::PlaylistProblem;
using platform::portal::fileAddressOf;
using platform::portal::testing::FakeFileManager;
using platform::portal::testing::FakePortal;
using testfiles::readFile;

// 2026-03-05T00:00:00Z.
constexpr std::int64_t MARCH_FIFTH = 1'772'668'800'000;

std::vector<std::string> trackIdsOf(const core::userdata::Favorites& favorites) {
    std::vector<std::string> ids;
    for (const auto& favorite : favorites.tracks)
        ids.push_back(favorite.id);
    return ids;
}

// A playlist whose reads fail, as a damaged database would.
class UnreadablePlaylist final : public core::userdata::PlaylistRepository {
  public:
    platform::concurrent::Flow<core::userdata::PlaylistChange> changes() override { return inner_.changes(); }
    platform::concurrent::Flow<std::vector<core::userdata::PlaylistEntry>> entries() override {
        return inner_.entries();
    }
    void add(const std::vector<std::string>&) override {}
    void clear() override {}
    void move(std::int64_t, std::optional<std::int64_t>) override {}
    void remove(std::int64_t) override {}
    void removeTracks(const std::vector<std::string>&) override {}
    void replace(const std::vector<std::string>&) override {}
    std::vector<std::string> trackIds() override { throw std::runtime_error("disk I/O error"); }

  private:
    core::userdata::UnsavedPlaylistRepository inner_;
};

class FileTransfersTest : public ::testing::Test {
  protected:
    FileTransfersTest() {
        catalog->addGame("g1", "Game One");
        catalog->addTrack("t1", "g1", "Song", 1000);
        catalog->addTrack("t2", "g1", "Other", 2000);
        favorites->setTrackFavorite("t1", true);
        playlist->add({"t1", "t2"});
    }
    ~FileTransfersTest() override { scope->cancel(); }

    LinuxFiles filesWith(std::shared_ptr<platform::portal::FileChooser> chooser) {
        LinuxFiles::Collaborators c{
            .importMusic = [](const services::library::MusicImporter::Pick&, std::stop_token) {},
            .chooser = std::move(chooser),
            .files = posix,
            .scope = scope,
            .io = io,
            .log = log,
            .text = [](const ui::resources::TextResource& text) { return text.key; },
            .x11Window = [] { return std::optional<std::uint64_t>(0x3a00007); },
            .styleWindow = [](bool) {},
            .backup = backup,
            .playlists = playlists,
            .sharedFolder = [this] { return dir / "app" / "shared"; },
        };
        return LinuxFiles(std::move(c));
    }
    LinuxFiles withPortal() { return filesWith(std::make_shared<platform::portal::PortalFileChooser>()); }
    LinuxFiles withoutChooser() {
        return filesWith(std::make_shared<platform::portal::FirstAvailableChooser>(
            std::vector<std::shared_ptr<platform::portal::FileChooser>>{}));
    }

    static void finish(const concurrent::JobPtr& job) {
        ASSERT_TRUE(job);
        job->joinBlocking();
    }
    std::optional<core::userdata::PlaylistOutcome> lastNotice() {
        const auto notice = playlists->notice().value();
        return notice ? std::optional(notice->outcome) : std::nullopt;
    }

    orv::testing::TempDir dir;
    std::shared_ptr<platform::files::PosixFileSystem> posix = std::make_shared<platform::files::PosixFileSystem>();
    concurrent::DispatcherPtr io = std::make_shared<concurrent::ThreadPool>("io", "orv-io", 2);
    std::shared_ptr<concurrent::Scope> scope = std::make_shared<concurrent::Scope>("app", io);
    std::shared_ptr<services::library::testing::RecordingLog> log =
        std::make_shared<services::library::testing::RecordingLog>();
    std::shared_ptr<core::catalogdata::testing::FakeCatalogRepository> catalog =
        std::make_shared<core::catalogdata::testing::FakeCatalogRepository>();
    std::shared_ptr<core::userdata::UnsavedFavoritesRepository> favorites =
        std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{5}; });
    std::shared_ptr<core::userdata::UnsavedPlaylistRepository> playlist =
        std::make_shared<core::userdata::UnsavedPlaylistRepository>();
    std::shared_ptr<services::favoritesbackup::FavoritesBackup> backup =
        std::make_shared<services::favoritesbackup::FavoritesBackup>(
            favorites, catalog, [] { return MARCH_FIFTH; }, log, io);
    std::shared_ptr<services::playlistfiles::PlaylistFileJobs> playlists =
        std::make_shared<services::playlistfiles::PlaylistFileJobs>(
            playlist, catalog, [] { return MARCH_FIFTH - 1; }, log, io);
};

TEST_F(FileTransfersTest, theBackupAndTheExportAreSavedWhereTheUserChoosesUnderTheirDatedNames) {
    FakePortal portal;
    const fs::path backupFile = dir / "Backups" / "mine.xml";
    const fs::path playlistFile = dir / "Music" / "list.m3u8";
    fs::create_directories(backupFile.parent_path());
    fs::create_directories(playlistFile.parent_path());
    portal.answerNext({0, {fileAddressOf(backupFile)}});
    portal.answerNext({0, {fileAddressOf(playlistFile)}});
    auto files = withPortal();

    finish(files.backUpFavorites());
    EXPECT_EQ(backup->lastOutcome().value(),
              (services::favoritesbackup::BackupOutcome{services::favoritesbackup::backup_outcome::Saved{1}}));
    EXPECT_NE(readFile(backupFile).find("t1"), std::string::npos) << readFile(backupFile);

    finish(files.exportPlaylist());
    EXPECT_EQ(lastNotice(), (core::userdata::PlaylistOutcome{core::userdata::playlist_outcome::Exported{2}}));
    EXPECT_TRUE(readFile(playlistFile).starts_with("#EXTM3U\n")) << readFile(playlistFile);

    ASSERT_EQ(portal.calls().size(), 2u);
    EXPECT_EQ(portal.calls()[0].method, "SaveFile");
    EXPECT_EQ(portal.calls()[0].currentName, "orveltide-favorites-2026-03-05.xml");
    EXPECT_EQ(portal.calls()[0].title, "picker_save_backup");
    EXPECT_EQ(portal.calls()[0].parentWindow, "x11:3a00007");
    EXPECT_EQ(portal.calls()[1].currentName, "orveltide-playlist-2026-03-04.m3u8");
    EXPECT_EQ(portal.calls()[1].title, "picker_export_playlist");
}

TEST_F(FileTransfersTest, aRestoreAndAnImportTakeThePickedFileAndACancelStartsNothing) {
    const fs::path backupFile = dir / "backup.xml";
    const fs::path playlistFile = dir / "list.m3u8";
    {
        // Files made by this app, with t2 as the favourite and only t2 in the playlist.
        FakePortal portal;
        portal.answerNext({0, {fileAddressOf(backupFile)}});
        portal.answerNext({0, {fileAddressOf(playlistFile)}});
        favorites->setTrackFavorite("t1", false);
        favorites->setTrackFavorite("t2", true);
        playlist->replace({"t2"});
        auto files = withPortal();
        finish(files.backUpFavorites());
        finish(files.exportPlaylist());
        favorites->setTrackFavorite("t2", false);
        playlist->replace({"t1"});
    }
    FakePortal portal;
    portal.answerNext({0, {fileAddressOf(backupFile)}});
    portal.answerNext({0, {fileAddressOf(playlistFile)}});
    portal.answerNext({1, {}});
    portal.answerNext({1, {}});
    auto files = withPortal();

    finish(files.restoreFavorites());
    EXPECT_EQ(backup->lastOutcome().value(),
              (services::favoritesbackup::BackupOutcome{services::favoritesbackup::backup_outcome::Restored{1}}));
    EXPECT_EQ(trackIdsOf(favorites->allFavorites()), (std::vector<std::string>{"t2"}));
    finish(files.importPlaylist());
    EXPECT_EQ(lastNotice(), (core::userdata::PlaylistOutcome{core::userdata::playlist_outcome::Imported{1, 0}}));
    EXPECT_EQ(playlist->trackIds(), (std::vector<std::string>{"t2"}));

    const auto outcomeBefore = backup->lastOutcome().value();
    const auto noticeBefore = playlists->notice().value();
    finish(files.restoreFavorites());
    finish(files.importPlaylist());
    EXPECT_EQ(backup->lastOutcome().value(), outcomeBefore) << "a cancelled pick starts nothing";
    EXPECT_EQ(playlists->notice().value(), noticeBefore);
    ASSERT_EQ(portal.calls().size(), 4u);
    EXPECT_EQ(portal.calls()[0].method, "OpenFile");
    EXPECT_EQ(portal.calls()[0].title, "picker_restore_favorites");
    EXPECT_EQ(portal.calls()[1].title, "picker_import_playlist");
}

TEST_F(FileTransfersTest, withoutAChooserTheBackupSaysNoFileManagerAndThePlaylistNoApp) {
    platform::portal::testing::FakeDialogPrograms none({});
    auto files = withoutChooser();
    const services::favoritesbackup::BackupOutcome noFileManager =
        services::favoritesbackup::backup_outcome::Failed{BackupProblem::NO_FILE_MANAGER};
    const core::userdata::PlaylistOutcome noApp = core::userdata::playlist_outcome::Failed{PlaylistProblem::NO_APP};

    finish(files.backUpFavorites());
    EXPECT_EQ(backup->lastOutcome().value(), noFileManager);
    finish(files.exportPlaylist());
    EXPECT_EQ(lastNotice(), noApp);
    playlists->acknowledge(playlists->notice().value()->number);
    finish(files.restoreFavorites());
    EXPECT_EQ(backup->lastOutcome().value(), noFileManager);
    finish(files.importPlaylist());
    EXPECT_EQ(lastNotice(), noApp);
    EXPECT_EQ(trackIdsOf(favorites->allFavorites()), (std::vector<std::string>{"t1"})) << "nothing was lost";
    EXPECT_EQ(playlist->trackIds(), (std::vector<std::string>{"t1", "t2"}));
}

TEST_F(FileTransfersTest, aSharedPlaylistLiesInThePrivateFolderAndIsShownInTheFileManagerElseItsFolderOpens) {
    const fs::path shared = dir / "app" / "shared" / LinuxFiles::SHARED_PLAYLIST;
    auto files = withPortal();
    {
        FakeFileManager manager;
        FakePortal portal;
        finish(files.sharePlaylist());
        EXPECT_TRUE(readFile(shared).starts_with("#EXTM3U\n")) << readFile(shared);
        EXPECT_NE(readFile(shared).find("Song"), std::string::npos);
        EXPECT_EQ(manager.shown(), (std::vector<std::vector<std::string>>{{fileAddressOf(shared)}}));
        EXPECT_TRUE(portal.openedDirectories().empty());
    }
    {
        FakePortal portal;
        finish(files.sharePlaylist());
        EXPECT_EQ(portal.openedDirectories(), (std::vector<FakePortal::OpenedDirectory>{{"x11:3a00007", shared}}));
    }
    EXPECT_EQ(playlists->notice().value(), std::nullopt) << "a share that was shown publishes nothing";
    const core::userdata::PlaylistOutcome sharedHere = core::userdata::playlist_outcome::SharedAt{shared.string()};
    // Neither: the notice tells the user where the file is, and so does the log.
    finish(files.sharePlaylist());
    const auto lines = log->lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "info: The shared playlist is at " + shared.string()), lines.end());
    ASSERT_TRUE(playlists->notice().value());
    EXPECT_EQ(playlists->notice().value()->outcome, sharedHere);
    EXPECT_EQ(playlists->notice().value()->work, core::userdata::PlaylistWork::SHARING);
    // A portal that knew no program for the folder, whose "choose a program" dialog the user cancelled, or that
    // failed: the user is told where the file is too.
    for (const std::uint32_t response : {1u, 2u}) {
        playlists->acknowledge(playlists->notice().value()->number);
        FakePortal portal;
        portal.answerOpenDirectoryWith(response);
        finish(files.sharePlaylist());
        EXPECT_EQ(portal.openedDirectories().size(), 1u);
        EXPECT_EQ(lastNotice(), sharedHere) << response;
    }
}

TEST_F(FileTransfersTest, aShareWhoseTextCannotBeBuiltWritesNoFileAndShowsNothing) {
    FakeFileManager manager;
    playlists = std::make_shared<services::playlistfiles::PlaylistFileJobs>(
        std::make_shared<UnreadablePlaylist>(), catalog, [] { return MARCH_FIFTH; }, log, io);
    auto files = withPortal();
    finish(files.sharePlaylist());
    EXPECT_FALSE(fs::exists(dir / "app" / "shared")) << "no file";
    EXPECT_TRUE(manager.shown().empty());
    EXPECT_EQ(lastNotice(), (core::userdata::PlaylistOutcome{core::userdata::playlist_outcome::Failed{}}));
}

}  // namespace
}  // namespace orv::linux
