#include <gtest/gtest.h>

#include "app/frame/AppLayout.hpp"
#include "app/frame/tests/TestFrame.hpp"
#include "platform/errors/StateError.hpp"

namespace orv::app::frame {
namespace {

using testing::TestFrame;

TEST(ScreenEntriesTest, everyScreenIsOpenedAndLeftAsTheBackStackTableSays) {
    TestFrame frame;
    frame.show();
    struct Step {
        const char* click;
        const char* shows;
    };
    const std::vector<Step> steps{
        {"Search", "search"},
        {"search: open s", "detail s"},
        {"detail s: back", "search"},
        {"search: back", "games"},
        {"More apps", "apps"},
        {"apps: back", "games"},
        {"Credits", "credits"},
        {"credits: licences", "licences"},
        {"licences: back", "credits"},
        {"credits: back", "games"},
        {"Settings", "settings"},
        {"settings: files", "settings"},
        {"settings: folder", "settings"},
        {"settings: back up", "settings"},
        {"settings: restore", "settings"},
        {"settings: back", "games"},
        {"Consoles", "consoles"},
        {"consoles: open", "console GAME_GEAR"},
        {"console: open c", "detail c"},
        {"detail c: back", "console GAME_GEAR"},
        {"console: back", "consoles"},
        {"Playlist", "playlist"},
        {"playlist: export", "playlist"},
        {"playlist: import", "playlist"},
        {"playlist: share", "playlist"},
        {"Favorites", "favorites"},
        {"favorites: open f", "detail f"},
        {"mini player: open", "now playing"},
        {"now playing: back", "detail f"},
        {"detail f: back", "favorites"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.click);
        const std::string label = step.click;
        // The home bar's buttons by their descriptions, tabs and the test screens' buttons by their texts.
        if (label == "Search" || label == "More apps" || label == "Credits" || label == "Settings")
            frame.clickDescribed(label);
        else
            frame.click(label);
        EXPECT_TRUE(frame.shows(step.shows));
    }
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"music files", "music folder", "back up", "restore", "export",
                                                     "import", "share"}));
    EXPECT_FALSE(frame.host.tester.pressBack()) << "the home screen is never popped";
}

TEST(ScreenEntriesTest, nowPlayingOnTopHasNoMiniPlayerAndTheSnackbarsAtTheTop) {
    TestFrame frame;
    frame.show();
    const auto atBottom = frame.bounds("snackbars");
    EXPECT_EQ(atBottom.bottom + 8, frame.bounds("update prompt").top);
    EXPECT_TRUE(frame.shows("mini player"));
    frame.click("mini player: open");
    EXPECT_TRUE(frame.shows("now playing"));
    EXPECT_FALSE(frame.shows("mini player"));
    EXPECT_TRUE(frame.shows("update prompt"));
    // The screen's 12 dp, the 48 dp offset and the column's own 8 dp.
    EXPECT_EQ(frame.bounds("snackbars").top, 12 + 48 + 8);
    EXPECT_EQ(frame.bounds("update prompt").bottom, 800 - 12) << "the mini player's place is given back";
    EXPECT_TRUE(frame.host.tester.pressBack());
    EXPECT_TRUE(frame.shows("games"));
    EXPECT_TRUE(frame.shows("mini player"));
}

TEST(ScreenEntriesTest, openingAGameReplacesTheDetailOnTopButNotOneBelowAnotherScreen) {
    TestFrame frame;
    frame.show();
    frame.click("games: open a");
    const int firstA = frame.detailModels.back();
    EXPECT_TRUE(frame.shows("games")) << "two panes";
    frame.click("games: open b");
    EXPECT_TRUE(frame.shows("detail b"));
    EXPECT_FALSE(frame.shows("detail a"));
    EXPECT_EQ(frame.cleared[firstA], 1);

    // [library, b, search]: a game from the search goes on top of it.
    frame.clickDescribed("Search");
    frame.click("search: open s");
    EXPECT_TRUE(frame.shows("search"));
    EXPECT_TRUE(frame.shows("detail s"));
    EXPECT_TRUE(frame.host.tester.pressBack());
    EXPECT_TRUE(frame.host.tester.pressBack());
    EXPECT_TRUE(frame.shows("detail b"));
    EXPECT_TRUE(frame.host.tester.pressBack());
    EXPECT_FALSE(frame.shows("detail b"));
    EXPECT_FALSE(frame.host.tester.pressBack());
}

TEST(ScreenEntriesTest, theGamesModelStaysAcrossTabsAndAPoppedEntrysModelIsClearedOnce) {
    TestFrame frame;
    frame.show();
    const auto games = frame.gamesModel;
    ASSERT_TRUE(games);
    frame.click("Tracks");
    EXPECT_TRUE(frame.shows("tracks"));
    frame.click("Games");
    EXPECT_EQ(frame.gamesModel, games);

    frame.click("games: open a");
    const int detail = frame.detailModels.back();
    frame.click("detail a: back");
    frame.host.tester.waitForIdle();
    EXPECT_EQ(frame.cleared[detail], 1);
    EXPECT_EQ(frame.cleared[games->id], 0);
}

// The layout alone over a stack the test builds.
struct Layout {
    explicit Layout(std::vector<NavKey> keys, bool twoPane = false, FrameScreens only = {}) : stack(keys) {
        screens = only.gameDetail ? only : frame.screens();
        frame.host.setContent([this, twoPane] {
            AppLayout({.backStack = stack,
                       .twoPane = twoPane,
                       .onBack =
                           [this] {
                               if (stack.size() >= 2)
                                   stack.removeLast();
                           },
                       .onOpenGame = [](const std::string&) {},
                       .homeTabs = {HomeTab::GAMES, [](HomeTab) {}}},
                      screens);
        });
    }
    TestFrame frame;
    BackStack stack;
    FrameScreens screens;
};

TEST(ScreenEntriesTest, aConsoleKeyNamesItsConsoleOrFallsBackToTheFirst) {
    Layout gameGear({LibraryKey{}, ConsoleKey{"GAME_GEAR"}});
    EXPECT_TRUE(gameGear.frame.shows("console GAME_GEAR"));
    Layout unknown({LibraryKey{}, ConsoleKey{"game_gear"}});
    EXPECT_TRUE(unknown.frame.shows("console NES"));
}

TEST(ScreenEntriesTest, aDoubledGameDetailClosesItsLastOccurrenceWithItsOwnModel) {
    Layout layout({LibraryKey{}, GameDetailKey{"a"}, SearchKey{}, GameDetailKey{"a"}});
    const int top = layout.frame.detailModels.back();
    layout.frame.click("detail a: back");
    EXPECT_TRUE(layout.frame.shows("search"));
    EXPECT_EQ(layout.frame.cleared[top], 1);
    layout.frame.click("search: back");
    EXPECT_TRUE(layout.frame.shows("detail a"));
    EXPECT_NE(layout.frame.detailModels.back(), top);
    EXPECT_EQ(layout.stack.size(), 2u);
}

TEST(ScreenEntriesTest, aKeyWithoutASlotIsAnUnknownScreen) {
    TestFrame frame;
    FrameScreens screens = frame.screens();
    screens.settings = nullptr;
    frame.show(screens);
    EXPECT_TRUE(frame.host.tester.onAllNodes(ui::semantics::hasContentDescription("Settings")).empty());
    try {
        Layout layout({LibraryKey{}, SettingsKey{}}, false, screens);
        FAIL() << "no error";
    } catch (const platform::errors::StateError& error) {
        EXPECT_STREQ(error.what(), "Unknown screen SettingsKey");
    }
}

TEST(ScreenEntriesTest, aWideWindowCapsTheDisplayAndCentresTheContent) {
    TestFrame frame({.width = 2000, .height = 900, .density = {1}});
    frame.show();
    // Content 960 dp wide, centred in the 1976 dp the screen's padding leaves.
    EXPECT_EQ(frame.bounds("games"), (ui::unit::IntRect{520, 64, 1480, frame.bounds("games").bottom}));
    EXPECT_EQ(frame.bounds("mini player").left, 520);
    EXPECT_EQ(frame.bounds("mini player").width(), 960);
    frame.click("games: open a");
    // The display is 1440 dp from 280: the list pane 440 dp, the gap 12, the detail pane 988 with its content
    // 960 dp centred in it.
    EXPECT_EQ(frame.bounds("games").left, 280);
    EXPECT_EQ(frame.bounds("games").width(), 440);
    EXPECT_EQ(frame.bounds("detail a").left, 280 + 440 + 12 + 14);
    EXPECT_EQ(frame.bounds("detail a").width(), 960);
}

}  // namespace
}  // namespace orv::app::frame
