#include "design/component/OrvelMenu.hpp"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::design::component {
namespace {

using namespace ui::unit::literals;
using ui::layout::Box;
using ui::layout::Modifier;
using ui::runtime::MutableState;
const theme::OrvelColors& dark = theme::DarkOrvelColors;

// A clickable app with a menu whose button box stands at (600, 40) px, 48 dp square at density 2; the menu's state
// is saved in `registry` and shown only while `shown` holds.
struct MenuApp {
    MenuApp() : host({.width = 800, .height = 600, .density = {2}}) {}

    void show(std::function<std::vector<OrvelMenuItem>()> items) {
        host.setContent([this, items = std::move(items)] {
            ui::runtime::CompositionLocalProvider({ui::runtime::LocalSaveableStateRegistry.provides(registry)}, [&] {
                Box(Modifier()
                        .fillMaxSize()
                        .then(ui::input::clickable([this] { ++appClicks; }))
                        .padding(300_dp, 20_dp, 0_dp, 0_dp),
                    [&] {
                        if (shown.value())
                            OrvelMenu("More", items(), Modifier().testTag("menu"), initiallyOpen.value());
                    });
            });
        });
    }
    void open() { host.tester.performClick(host.tester.onNodeWithContentDescription("More")); }
    bool isOpen() const { return !host.tester.onAllNodesWithTag("orvel-menu").empty(); }
    ui::unit::IntRect window() const { return host.tester.onNodeWithTag("orvel-menu").boundsInRoot; }
    ui::unit::IntRect row(const std::string& label) const {
        return host.tester.onNode(ui::semantics::hasText(label)).boundsInRoot;
    }
    // The saved open flag, as the registry would hand it to a rebuilt screen.
    bool savedOpen() const {
        for (const auto& [key, value] : registry->performSave()) {
            if (const auto* state = std::any_cast<MutableState<bool>>(&value))
                return state->value();
        }
        ADD_FAILURE() << "no saved open flag";
        return false;
    }

    testing::ComponentHost host;
    std::shared_ptr<ui::runtime::SaveableStateRegistry> registry =
        std::make_shared<ui::runtime::SaveableStateRegistry>();
    MutableState<bool> shown{true};
    MutableState<bool> initiallyOpen{false};
    int appClicks = 0;
};

TEST(OrvelMenuTest, theWindowOpensRightAlignedUnderTheButtonAsWideAsItsWidestRow) {
    MenuApp app;
    app.show([] { return std::vector<OrvelMenuItem>{{"Play", [] {}}, {"Export the playlist to a file", [] {}}}; });
    EXPECT_FALSE(app.isOpen());
    const auto button = app.host.tester.onNodeWithTag("menu").boundsInRoot;
    EXPECT_EQ(button, (ui::unit::IntRect{600, 40, 696, 136}));
    app.open();
    ASSERT_TRUE(app.isOpen());
    const auto window = app.window();
    EXPECT_EQ(window.right, button.right);
    EXPECT_EQ(window.top, button.top + 48 * 2);
    // The Classic frame's 3 dp band and 4 dp padding around rows with 12 dp at each side of the text.
    const auto longest = app.host.boundsOfText("Export the playlist to a file");
    EXPECT_GT(window.width(), 144 * 2);
    EXPECT_EQ(window.width(), longest.width() + 2 * (3 + 4 + 12) * 2);
    const auto play = app.row("Play");
    EXPECT_EQ(play.height(), 48 * 2);
    EXPECT_EQ(play.width(), window.width() - 2 * (3 + 4) * 2) << "every row as wide as the window";
    EXPECT_EQ(app.row("Export the playlist to a file").top, play.bottom);
    EXPECT_EQ(window.height(), 2 * 48 * 2 + 2 * (3 + 4) * 2);
}

TEST(OrvelMenuTest, anEmptyMenuIsTheSmallestWindowAndALongLabelStaysOnOneLine) {
    MenuApp app;
    std::vector<OrvelMenuItem> items;
    app.show([&] { return items; });
    app.open();
    EXPECT_EQ(app.window().width(), 144 * 2);
    EXPECT_EQ(app.window().height(), 2 * (3 + 4) * 2);

    items = {{"Remove every track that was never played from the playlist and then sort it again", [] {}}};
    app.host.tester.scene().composition().invalidate(ui::runtime::Phase::COMPOSITION);
    app.host.tester.waitForIdle();
    EXPECT_EQ(app.window().width(), 800) << "the window below bounds it";
    EXPECT_EQ(app.window().height(), 48 * 2 + 2 * (3 + 4) * 2);
    EXPECT_EQ(app.window().left, 0);
}

TEST(OrvelMenuTest, aRowClosesTheMenuBeforeItsActionRunsAndADisabledRowDoesNothing) {
    struct Case {
        const char* name;
        bool enabled;
    };
    for (const Case& c : {Case{"enabled", true}, Case{"disabled", false}}) {
        SCOPED_TRACE(c.name);
        MenuApp app;
        int runs = 0;
        bool closedWhenRun = false;
        app.show([&] {
            return std::vector<OrvelMenuItem>{{"Shuffle",
                                               [&] {
                                                   ++runs;
                                                   closedWhenRun = !app.savedOpen();
                                               },
                                               c.enabled}};
        });
        app.open();
        EXPECT_TRUE(app.savedOpen());
        const auto row = app.row("Shuffle");
        EXPECT_EQ(app.host.inkOf(app.host.boundsOfText("Shuffle"), dark.surface), c.enabled ? dark.text : dark.textDim);
        const ui::input::Offset at{float(row.left + 40), float(row.top + row.height() / 2)};
        app.host.tester.press(at);
        EXPECT_EQ(app.host.pixel(row.left + 2, row.top + 2), c.enabled ? dark.text : dark.surface) << "inverted";
        app.host.tester.release(at);
        EXPECT_EQ(runs, c.enabled ? 1 : 0);
        EXPECT_EQ(closedWhenRun, c.enabled);
        EXPECT_EQ(app.isOpen(), !c.enabled);
        EXPECT_EQ(app.appClicks, 0);
    }
}

TEST(OrvelMenuTest, choicesAreRadioButtonsAndOnlyTheSelectedOneShowsTheMark) {
    MenuApp app;
    int chosen = -1;
    app.show([&] {
        std::vector<OrvelMenuItem> rows;
        for (int i = 0; i < 3; ++i)
            rows.push_back({std::string("Output ") + char('A' + i), [&chosen, i] { chosen = i; }, true, i == 1});
        return rows;
    });
    app.open();
    const auto radios = app.host.tester.onAllNodes(ui::semantics::hasRole(ui::layout::Role::RADIO_BUTTON));
    ASSERT_EQ(radios.size(), 3u);
    EXPECT_EQ(app.host.tester.onNode(ui::semantics::isSelected()).boundsInRoot, app.row("Output B"));
    for (const char* label : {"Output A", "Output B", "Output C"}) {
        const auto row = app.row(label);
        const auto text = app.host.boundsOfText(label);
        EXPECT_EQ(text.left, row.left + 12 * 2) << label;
        // The mark sits in the row's end, right of the text (inside the focus mark round the first row's edges).
        const ui::unit::IntRect end{text.right, row.top + 6 * 2, row.right - 6 * 2, row.bottom - 6 * 2};
        const bool marked = app.host.inkBox(end, dark.text) != ui::unit::IntRect{};
        EXPECT_EQ(marked, std::string(label) == "Output B") << label;
    }
    const auto c = app.row("Output C");
    app.host.tester.press({float(c.left + 40), float(c.top + c.height() / 2)});
    app.host.tester.release({float(c.left + 40), float(c.top + c.height() / 2)});
    EXPECT_EQ(chosen, 2);
    EXPECT_FALSE(app.isOpen());
}

TEST(OrvelMenuTest, backAndAClickOutsideCloseItWithoutRunningAnything) {
    MenuApp app;
    int runs = 0;
    app.show([&] { return std::vector<OrvelMenuItem>{{"Shuffle", [&] { ++runs; }}}; });
    app.open();
    EXPECT_TRUE(app.host.tester.pressBack());
    EXPECT_FALSE(app.isOpen());
    app.open();
    app.host.tester.press({10, 590});
    app.host.tester.release({10, 590});
    EXPECT_FALSE(app.isOpen());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(app.appClicks, 0) << "the click that closes the menu reaches nothing below";
    EXPECT_FALSE(app.host.tester.pressBack()) << "a closed menu leaves back alone";
}

// By keyboard: the button opens the menu with the focus on its first row; Up, Down, Home and End move between the
// rows that can be chosen (a disabled one is passed by), Enter picks the focused row, Escape closes the menu and the
// focus is on the button again.
TEST(OrvelMenuTest, theKeysMoveBetweenTheRowsEnterPicksAndEscapeGivesTheFocusBack) {
    using ui::input::Key;
    struct Case {
        const char* name;
        std::vector<Key> keys;  // pressed once the menu is open
        std::string focused;    // the row they leave the focus on
    };
    const std::vector<Case> cases = {
        {"none", {}, "Shuffle"},
        {"down past the disabled row", {Key::DOWN}, "Clear"},
        {"down at the end stays", {Key::DOWN, Key::DOWN, Key::DOWN}, "Export"},
        {"up again", {Key::DOWN, Key::DOWN, Key::UP}, "Clear"},
        {"end", {Key::END}, "Export"},
        {"home from the end", {Key::END, Key::HOME}, "Shuffle"},
    };
    const auto focusedLabel = [](MenuApp& app) {
        const auto nodes = app.host.tester.onAllNodes(ui::semantics::isFocused());
        if (nodes.empty())
            return std::string("none");
        const auto& node = nodes.front();
        return !node.contentDescriptions.empty() ? node.contentDescriptions.front()
               : !node.texts.empty()             ? node.texts.front()
                                                 : std::string("?");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuApp app;
        std::vector<std::string> ran;
        app.show([&] {
            return std::vector<OrvelMenuItem>{{"Shuffle", [&] { ran.push_back("Shuffle"); }},
                                              {"Arrange", [&] { ran.push_back("Arrange"); }, false},
                                              {"Clear", [&] { ran.push_back("Clear"); }},
                                              {"Export", [&] { ran.push_back("Export"); }}};
        });
        // The app's clickable background is a Tab stop of its own, before the button.
        for (int tab = 0; tab < 3 && focusedLabel(app) != "More"; ++tab)
            app.host.tester.pressKey(Key::TAB);
        ASSERT_EQ(focusedLabel(app), "More");
        app.host.tester.pressKey(Key::ENTER);
        ASSERT_TRUE(app.isOpen());
        for (Key key : c.keys)
            app.host.tester.pressKey(key);
        EXPECT_EQ(focusedLabel(app), c.focused);
        app.host.tester.pressKey(Key::ENTER);
        EXPECT_FALSE(app.isOpen());
        EXPECT_EQ(ran, std::vector<std::string>{c.focused});

        ran.clear();
        app.host.tester.pressKey(Key::ENTER);
        ASSERT_TRUE(app.isOpen());
        app.host.tester.pressKey(Key::DOWN);
        app.host.tester.pressKey(Key::ESCAPE);
        EXPECT_FALSE(app.isOpen());
        EXPECT_TRUE(ran.empty());
        EXPECT_EQ(focusedLabel(app), "More") << "the focus is back on the button";
    }
}

TEST(OrvelMenuTest, theOpenFlagIsMadeFromInitiallyOpenOnceAndSurvivesARebuildThroughTheSavedState) {
    MenuApp app;
    app.initiallyOpen.setValue(true);
    app.show([] { return std::vector<OrvelMenuItem>{{"Shuffle", [] {}}}; });
    EXPECT_TRUE(app.isOpen());
    app.host.tester.pressBack();
    app.initiallyOpen.setValue(false);
    app.host.tester.waitForIdle();
    app.initiallyOpen.setValue(true);
    app.host.tester.waitForIdle();
    EXPECT_FALSE(app.isOpen()) << "a later initiallyOpen changes nothing";

    app.open();
    const auto saved = app.registry->performSave();
    app.shown.setValue(false);
    app.host.tester.waitForIdle();
    app.initiallyOpen.setValue(false);
    app.registry = std::make_shared<ui::runtime::SaveableStateRegistry>(saved);
    app.shown.setValue(true);
    app.host.tester.scene().composition().invalidate(ui::runtime::Phase::COMPOSITION);
    app.host.tester.waitForIdle();
    EXPECT_TRUE(app.isOpen()) << "restored open";

    app.shown.setValue(false);
    app.host.tester.waitForIdle();
    app.registry = std::make_shared<ui::runtime::SaveableStateRegistry>();
    app.shown.setValue(true);
    app.host.tester.scene().composition().invalidate(ui::runtime::Phase::COMPOSITION);
    app.host.tester.waitForIdle();
    EXPECT_FALSE(app.isOpen()) << "nothing saved: made closed";
}

}  // namespace
}  // namespace orv::design::component
