// Picking music and single files: the real portal client against a fake portal on the test's own session bus,
// fake zenity and kdialog programs on PATH, real folders and the real importer.
#include "linux/LinuxFiles.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "linux/LinuxMusicFolder.hpp"
#include "linux/Res.hpp"
#include "linux/tests/TestFiles.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/portal/FileAddress.hpp"
#include "platform/portal/FirstAvailableChooser.hpp"
#include "platform/portal/tests/FakeDialogProgram.hpp"
#include "platform/portal/tests/FakePortal.hpp"
#include "playback/api/DecoderFactories.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "services/library/DecoderProbe.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/TempDir.hpp"
#include "ui/resources/ResourceLookup.hpp"

namespace orv::linux {
namespace {

namespace fs = std::filesystem;
namespace concurrent = platform::concurrent;
using platform::portal::testing::FakeDialogPrograms;
using platform::portal::testing::FakePortal;
using Found = std::vector<std::pair<std::string, std::string>>;

// Log lines by kind.
class RecordingLog final : public core::catalog::CatalogLog {
  public:
    void error(std::string_view message, const std::exception& error) override {
        add(errors_, std::string(message) + ": " + error.what());
    }
    void info(std::string_view) override {}
    void warn(std::string_view message) override { add(warnings_, std::string(message)); }

    std::vector<std::string> warnings() const {
        const std::lock_guard lock(mutex_);
        return warnings_;
    }
    std::vector<std::string> errors() const {
        const std::lock_guard lock(mutex_);
        return errors_;
    }

  private:
    void add(std::vector<std::string>& lines, std::string line) {
        const std::lock_guard lock(mutex_);
        lines.push_back(std::move(line));
    }
    mutable std::mutex mutex_;  // guards the lines
    std::vector<std::string> warnings_;
    std::vector<std::string> errors_;
};

class LinuxFilesTest : public ::testing::Test {
  protected:
    LinuxFiles filesWith(std::shared_ptr<platform::portal::FileChooser> chooser, std::string language = "en") {
        environment = ui::resources::environmentForTag(language);
        LinuxFiles::Collaborators collaborators{
            [this](const services::library::MusicImporter::Pick& pick, std::stop_token stop) {
                const auto picked = pick(stop);
                const std::lock_guard lock(mutex);
                for (const auto& file : picked)
                    imported.emplace_back(file->name(), file->place());
                ++imports;
            },
            std::move(chooser),
            posix,
            scope,
            io,
            log,
            [this](const ui::resources::TextResource& text) { return lookup.stringOf(text, environment); },
            [] { return std::optional<std::uint64_t>(0x3a00007); },
            [this](bool dark) { styled.push_back(dark); }};
        collaborators.noMusicChooser = [this] { ++noMusicChoosers; };
        return LinuxFiles(std::move(collaborators));
    }

    static void finish(const concurrent::JobPtr& job) {
        ASSERT_TRUE(job);
        job->joinBlocking();
    }

    orv::testing::TempDir dir;
    std::shared_ptr<platform::files::PosixFileSystem> posix = std::make_shared<platform::files::PosixFileSystem>();
    concurrent::DispatcherPtr io = std::make_shared<concurrent::ThreadPool>("io", "orv-io", 2);
    std::shared_ptr<concurrent::Scope> scope = std::make_shared<concurrent::Scope>("app", io);
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    ui::resources::ResourceLookup lookup{posix, ORV_BUNDLE_DIR, [](std::string_view) {}};
    ui::resources::ResourceEnvironment environment;
    std::mutex mutex;  // guards imported and imports
    Found imported;
    int imports = 0;
    std::atomic<int> noMusicChoosers = 0;
    std::vector<bool> styled;
};

TEST_F(LinuxFilesTest, pickedFilesReachTheImporterInOrderWithTheirNamesDecoded) {
    FakePortal portal;
    portal.answerNext({0, {"file:///music/a%20b.nsf", "file:///music/NES/c.spc", "file:///music/d.gbs"}});
    auto files = filesWith(std::make_shared<platform::portal::PortalFileChooser>());
    finish(files.pickMusicFiles());
    EXPECT_EQ(imported, (Found{{"a b.nsf", ""}, {"c.spc", ""}, {"d.gbs", ""}}));

    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].title, "Add music files");
    EXPECT_EQ(calls[0].parentWindow, "x11:3a00007");
    EXPECT_EQ(calls[0].multiple, true);
    EXPECT_EQ(calls[0].directory, std::nullopt);
}

TEST_F(LinuxFilesTest, theFolderPickerAsksForAFolderInTheAppsLanguageAndWalksIt) {
    testfiles::writeFile(dir / "Music" / "a.NSF", "nsf");
    testfiles::writeFile(dir / "Music" / "b.txt", "text");
    testfiles::writeFile(dir / "Music" / "Sub" / "c.spc", "spc");
    FakePortal portal;
    portal.answerNext({0, {platform::portal::fileAddressOf(dir / "Music")}});
    auto files = filesWith(std::make_shared<platform::portal::PortalFileChooser>(), "de");
    finish(files.pickMusicFolder());
    EXPECT_EQ(imported, (Found{{"c.spc", "/Sub"}, {"a.NSF", ""}}));
    ASSERT_EQ(portal.calls().size(), 1u);
    EXPECT_EQ(portal.calls()[0].title, "Musikordner hinzufügen");
    EXPECT_EQ(portal.calls()[0].directory, true);
    EXPECT_EQ(portal.calls()[0].multiple, false);
}

TEST_F(LinuxFilesTest, cancelAndFailureImportNothing) {
    FakePortal portal;
    portal.answerNext({1, {"file:///music/a.nsf"}});
    portal.answerNext({2, {}});
    portal.answerNext({0, {}});
    auto files = filesWith(std::make_shared<platform::portal::PortalFileChooser>());
    finish(files.pickMusicFiles());
    finish(files.pickMusicFolder());
    finish(files.pickMusicFiles());
    EXPECT_EQ(imports, 0);
    EXPECT_EQ(log->errors().size(), 1u);
    EXPECT_TRUE(log->warnings().empty());
}

TEST_F(LinuxFilesTest, oneChooserAtATime) {
    FakePortal portal;  // answers nothing until the job is stopped
    auto files = filesWith(std::make_shared<platform::portal::PortalFileChooser>());
    const auto first = files.pickMusicFiles();
    ASSERT_TRUE(first);
    ASSERT_TRUE(portal.waitForCalls(1));
    EXPECT_EQ(files.pickMusicFolder(), nullptr);
    EXPECT_EQ(files.pickOne(Res::string::picker_restore_favorites(), [](auto, auto) {}), nullptr);
    scope->cancel();
    first->joinBlocking();
    EXPECT_EQ(portal.calls().size(), 1u);
    EXPECT_EQ(portal.closes(), 1);
    EXPECT_EQ(imports, 0);
}

TEST_F(LinuxFilesTest, anOldPortalHandsTheFolderToZenityWhosePathsAreImported) {
    // The real importer this time, over a temporary imported-music folder.
    auto folder = std::make_shared<LinuxMusicFolder>(dir / "imported-music", posix);
    auto decoders = std::make_shared<playback::decoders::GmeDecoderFactory>();
    int refreshes = 0;
    auto importer = std::make_shared<services::library::MusicImporter>(services::library::MusicImporter::Collaborators{
        folder, [] { return std::set<std::string>{}; }, [](const std::string&) { return false; },
        services::library::probeInspector(
            [decoders](std::span<const std::uint8_t> bytes) { return decoders->probe(bytes); }),
        [&refreshes](std::stop_token) { ++refreshes; }, [](const std::string&) {}, nullptr});
    const auto alpha = shared::music::makeNsf({.frequencyHz = 440.0, .title = "Alpha"});
    const auto beta = shared::music::makeNsf({.frequencyHz = 660.0, .title = "Beta"});
    posix->createDirectories(dir / "Picked" / "Sub");
    posix->write(dir / "Picked" / "Alpha.nsf", alpha);
    posix->write(dir / "Picked" / "Sub" / "Beta.nsf", beta);

    FakePortal portal(2);
    FakeDialogPrograms programs({"zenity"});
    programs.answer("zenity", (dir / "Picked").string() + "\n");
    environment = ui::resources::environmentForTag("ja");
    LinuxFiles real({LinuxFiles::importInto(importer), platform::portal::desktopFileChooser(), posix, scope, io, log,
                     [this](const ui::resources::TextResource& text) { return lookup.stringOf(text, environment); },
                     [] { return std::nullopt; }, nullptr});
    finish(real.pickMusicFolder());
    EXPECT_TRUE(portal.calls().empty());
    EXPECT_EQ(programs.arguments("zenity"),
              (std::vector<std::string>{"--file-selection", "--title", "音楽フォルダを追加", "--directory"}));
    EXPECT_EQ(testfiles::namesIn(dir / "imported-music"), (std::vector<std::string>{"Alpha.nsf", "Beta.nsf"}));
    EXPECT_EQ(refreshes, 1);
}

TEST_F(LinuxFilesTest, withoutAnyChooserTheMusicPickersWarnAndTellTheScreensOnceEachAndPickOneIsTold) {
    FakeDialogPrograms none({});
    auto files = filesWith(platform::portal::desktopFileChooser());
    finish(files.pickMusicFiles());
    EXPECT_EQ(log->warnings(), (std::vector<std::string>{"No file chooser on this desktop"}));
    EXPECT_EQ(noMusicChoosers, 1);
    finish(files.pickMusicFolder());
    EXPECT_EQ(log->warnings().size(), 2u);
    EXPECT_EQ(noMusicChoosers, 2);
    EXPECT_EQ(imports, 0);

    std::vector<std::optional<fs::path>> told;
    finish(files.pickOne(Res::string::picker_import_playlist(),
                         [&told](std::optional<fs::path> path, std::stop_token) { told.push_back(path); }));
    EXPECT_EQ(told, (std::vector<std::optional<fs::path>>{std::nullopt}));
    EXPECT_EQ(log->warnings().size(), 2u);
    EXPECT_EQ(noMusicChoosers, 2);
}

TEST_F(LinuxFilesTest, pickOneHandsOnTheFirstFileAndNothingOnCancel) {
    FakePortal portal;
    portal.answerNext({0, {"file:///home/u/backup%201.xml"}});
    portal.answerNext({1, {}});
    auto files = filesWith(std::make_shared<platform::portal::PortalFileChooser>(), "fr");
    std::vector<std::optional<fs::path>> told;
    const auto record = [&told](std::optional<fs::path> path, std::stop_token) { told.push_back(path); };
    finish(files.pickOne(Res::string::picker_restore_favorites(), record));
    finish(files.pickOne(Res::string::picker_restore_favorites(), record));
    EXPECT_EQ(told, (std::vector<std::optional<fs::path>>{fs::path("/home/u/backup 1.xml")}));
    ASSERT_EQ(portal.calls().size(), 2u);
    EXPECT_EQ(portal.calls()[0].title, "Restaurer les favoris");
    EXPECT_EQ(portal.calls()[0].multiple, false);
}

TEST_F(LinuxFilesTest, styleWindowsPassesTheDarkFlagOn) {
    auto files = filesWith(std::make_shared<platform::portal::PortalFileChooser>());
    files.styleWindows(true);
    files.styleWindows(false);
    EXPECT_EQ(styled, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace orv::linux
