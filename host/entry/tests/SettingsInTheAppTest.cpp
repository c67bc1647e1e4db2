// The settings' music files and favourites backup as the user meets them: the core on a temporary home with its
// own importer, backup and LinuxFiles, a fake desktop portal on the test's session bus answering the choosers, and
// the real root driven through the settings' buttons.
#include "host/entry/OrveltideLinux.hpp"
#include "host/entry/tests/RootDriver.hpp"
#include "host/entry/tests/TestCore.hpp"
#include "platform/portal/FileAddress.hpp"
#include "platform/portal/tests/FakePortal.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/ReadDatabase.hpp"
#include "testing/TempDir.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/test/ComposeTester.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace orv::host::entry {
namespace {

namespace fs = std::filesystem;
using platform::portal::fileAddressOf;
using platform::portal::testing::FakePortal;
using ui::semantics::TreeMode;

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SettingsInTheAppTest : public ::testing::Test {
  protected:
    orv::testing::TempDir home;
    std::unique_ptr<FakePortal> portal;
    orv::testing::PostSignal posts;
    std::shared_ptr<platform::concurrent::MainDispatcher> main = orv::testing::pumpedMain(posts);
    std::unique_ptr<OrveltideLinux> core;
    std::unique_ptr<ui::test::ComposeTester> tester;

    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        portal = std::make_unique<FakePortal>();
        core = std::make_unique<OrveltideLinux>(testing::testCoreOptions(home.path(), main));
        core->start({});
        tester = std::make_unique<ui::test::ComposeTester>(ui::test::ComposeTestOptions{.width = 1280, .height = 800});
        tester->setContent(core->rootContent());
    }
    void TearDown() override {
        tester.reset();
        core.reset();
        main->runUntilIdle();
        portal.reset();
    }

    std::vector<ui::semantics::SemanticsNode> nodes(const std::string& text) {
        return testing::nodesWithText(*tester, text);
    }
    bool shown(const std::string& text) { return !nodes(text).empty(); }
    bool described(const std::string& description) {
        return !tester->onAllNodes(ui::semantics::hasContentDescription(description), TreeMode::UNMERGED).empty();
    }
    template <typename F>
    bool until(F done) {
        return testing::runUntil(*main, posts, *tester, done);
    }
    // Scrolls to the button labelled `label` and clicks it, once it takes clicks ("Back up" is enabled only once the
    // favourites just set have reached the screen).
    void press(const std::string& label) {
        ASSERT_TRUE(until([&] { return testing::takesClicks(*tester, label); })) << label << " never took clicks";
        tester->performScrollTo(nodes(label).at(0));
        tester->performClick(nodes(label).at(0));
    }
    // How many jobs the app scope runs: those that live as long as the core, and each pick's, which lasts until
    // the chooser's answer has been dealt with.
    std::size_t appJobs() const { return core->services().appScope().activeJobCount(); }
    // Waits until the jobs started since the app scope ran `before` have ended (a pick has done all it does), then
    // shows what they posted.
    void awaitJobsBackTo(std::size_t before) {
        ASSERT_TRUE(until([&] { return appJobs() <= before; })) << appJobs() << " jobs, " << before << " before";
        main->runUntilIdle();
        tester->waitForIdle();
    }
    std::vector<std::string> catalogTrackIds() {
        SQLite::Database database = orv::testing::openForReading(home / "app" / "catalog.db");
        SQLite::Statement query(database, "SELECT id FROM track ORDER BY id");
        std::vector<std::string> ids;
        while (query.executeStep())
            ids.push_back(query.getColumn(0).getString());
        return ids;
    }
    // The files named `name` in the home: the user's own and the app's copy.
    int copiesOf(const std::string& name) {
        int copies = 0;
        for (const auto& entry : fs::recursive_directory_iterator(home.path()))
            copies += entry.is_regular_file() && entry.path().filename() == name ? 1 : 0;
        return copies;
    }
    std::size_t favouriteTracks() { return core->services().favoritesRepository()->allFavorites().tracks.size(); }
    void openSettings() {
        ASSERT_TRUE(until([&] { return shown("Welcome to Orveltide"); }));
        tester->performClick(nodes("Next").at(0));
        ASSERT_TRUE(until([&] { return shown("Choose a look"); }));
        tester->performClick(nodes("Finish").at(0));
        ASSERT_TRUE(until([&] { return !shown("Choose a look"); }));
        tester->performClick(tester->onNodeWithContentDescription("Settings"));
        ASSERT_TRUE(until([&] { return shown("Music files"); }));
    }
};

TEST_F(SettingsInTheAppTest, MusicFilesAreAddedOnceListedByNameAndRemovedWithTheirCopy) {
    const fs::path picked = home / "Picked";
    fs::create_directories(picked);
    writeFile(picked / "Alpha.nsf", orv::shared::music::makeNsf({.title = "Alpha Quest"}));
    writeFile(picked / "Beta.nsf", orv::shared::music::makeNsf({.title = "Beta Quest"}));
    const std::vector<std::string> both{fileAddressOf(picked / "Alpha.nsf"), fileAddressOf(picked / "Beta.nsf")};
    openSettings();

    const std::size_t jobs = appJobs();
    portal->answerNext({0, both});
    press("Add files");
    ASSERT_TRUE(until([&] { return shown("Added: 2"); }));
    EXPECT_TRUE(shown("Alpha.nsf"));
    EXPECT_TRUE(shown("Beta.nsf"));
    EXPECT_EQ(copiesOf("Alpha.nsf"), 2) << "the picked file and the app's copy";
    awaitJobsBackTo(jobs);

    portal->answerNext({0, both});
    press("Add files");
    ASSERT_TRUE(until([&] { return shown("Already in the library: 2"); }));
    EXPECT_FALSE(shown("Added: 2"));
    EXPECT_EQ(nodes("Alpha.nsf").size(), 1u);
    awaitJobsBackTo(jobs);

    // A cancelled chooser changes nothing, once its job has ended.
    portal->answerNext({1, {}});
    press("Add files");
    ASSERT_TRUE(portal->waitForCalls(3));
    awaitJobsBackTo(jobs);
    EXPECT_TRUE(shown("Already in the library: 2"));
    EXPECT_TRUE(shown("Alpha.nsf"));
    EXPECT_TRUE(shown("Beta.nsf"));

    tester->performScrollTo(tester->onNodeWithContentDescription("Delete Alpha.nsf"));
    tester->performClick(tester->onNodeWithContentDescription("Delete Alpha.nsf"));
    ASSERT_TRUE(until([&] { return !shown("Alpha.nsf"); }));
    EXPECT_TRUE(shown("Beta.nsf"));
    EXPECT_FALSE(described("Delete Alpha.nsf"));
    EXPECT_EQ(copiesOf("Alpha.nsf"), 1) << "the app's copy is deleted, the user's own file stays";
    EXPECT_EQ(copiesOf("Beta.nsf"), 2);

    const auto calls = portal->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].multiple, true);
}

TEST_F(SettingsInTheAppTest, ThreeFavouritesAreBackedUpAndRestoredAndAForeignFileChangesNothing) {
    openSettings();
    ASSERT_TRUE(until([&] { return catalogTrackIds().size() >= 3; }));
    const auto ids = catalogTrackIds();
    for (int i = 0; i < 3; ++i)
        core->services().favoritesRepository()->setTrackFavorite(ids.at(i), true);
    const fs::path backupFile = home / "Backups" / "mine.xml";
    fs::create_directories(backupFile.parent_path());

    const std::size_t jobs = appJobs();
    portal->answerNext({0, {fileAddressOf(backupFile)}});
    press("Back up");
    ASSERT_TRUE(until([&] { return shown("Favorites backed up: 3"); }));
    ASSERT_TRUE(fs::exists(backupFile));
    awaitJobsBackTo(jobs);

    for (int i = 0; i < 3; ++i)
        core->services().favoritesRepository()->setTrackFavorite(ids.at(i), false);
    ASSERT_EQ(favouriteTracks(), 0u);
    portal->answerNext({0, {fileAddressOf(backupFile)}});
    press("Restore");
    ASSERT_TRUE(until([&] { return shown("Favorites restored: 3"); }));
    EXPECT_EQ(favouriteTracks(), 3u);
    awaitJobsBackTo(jobs);

    // A text file is no backup: it says so, and the favourites stay as they were.
    const fs::path text = home / "notes.txt";
    writeFile(text, {'h', 'e', 'l', 'l', 'o', '\n'});
    portal->answerNext({0, {fileAddressOf(text)}});
    press("Restore");
    ASSERT_TRUE(until([&] { return shown("That file is not an Orveltide favorites backup."); }));
    EXPECT_EQ(favouriteTracks(), 3u);
    awaitJobsBackTo(jobs);

    // A cancelled chooser changes nothing, once its job has ended: neither the line nor the favourites.
    portal->answerNext({1, {}});
    press("Restore");
    ASSERT_TRUE(portal->waitForCalls(4));
    awaitJobsBackTo(jobs);
    EXPECT_TRUE(shown("That file is not an Orveltide favorites backup."));
    EXPECT_EQ(favouriteTracks(), 3u);

    const auto calls = portal->calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "SaveFile");
    EXPECT_EQ(calls[1].method, "OpenFile");
}

}  // namespace
}  // namespace orv::host::entry
