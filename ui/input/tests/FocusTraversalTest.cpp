// Moving the focus with the keyboard: Tab through the scene, the arrows inside a group, Enter and Space clicking the
// focused element and the mark drawn over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/input/Clickable.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::input {
namespace {

using layout::Box;
using layout::Column;
using layout::Modifier;
using layout::Row;
using test::ComposeTester;
using namespace unit::literals;

// A column of a header button, three tabs in a row (a column for a vertical group; the middle one disabled when
// asked), a button placed off the window and a footer button; every click is written down by name.
struct Screen {
    std::vector<std::string> clicks;
    bool middleEnabled = true;
    std::optional<FocusGroupAxis> rowAxis = FocusGroupAxis::HORIZONTAL;
    FocusGroupTabStops stops = FocusGroupTabStops::EACH;
    // The tabs are a radio group along rowAxis (stops aside).
    bool radio = false;
    // The tabs are choices of which this one (1 to 3) is the selected one.
    std::optional<int> selected;

    void button(const std::string& name, bool enabled = true) {
        Box(Modifier().size(20_dp).testTag(name).then(
            clickable([this, name] { clicks.push_back(name); }, {.enabled = enabled})));
    }
    void tab(int number, bool enabled = true) {
        const std::string name = "tab" + std::to_string(number);
        if (!selected) {
            button(name, enabled);
            return;
        }
        Box(Modifier().size(20_dp).testTag(name).then(
            selectable(number == *selected, [this, name] { clicks.push_back(name); }, {.enabled = enabled})));
    }
    void compose() {
        Column(Modifier().fillMaxSize(), [&] {
            button("header");
            auto tabs = [&] {
                tab(1);
                tab(2, middleEnabled);
                tab(3);
            };
            // The group lies along its axis.
            if (radio)
                Column(radioGroup(*rowAxis), tabs);
            else if (rowAxis == FocusGroupAxis::VERTICAL)
                Column(focusGroup(*rowAxis, stops), tabs);
            else
                Row(rowAxis ? focusGroup(*rowAxis, stops) : Modifier(), tabs);
            Box(Modifier().offset(0_dp, 500_dp), [&] { button("off window"); });
            button("footer");
        });
    }
};

std::string focusedTag(ComposeTester& tester) {
    auto nodes = tester.onAllNodes(semantics::isFocused());
    if (nodes.empty())
        return "none";
    return nodes.front().config.testTag.value_or("?");
}

TEST(FocusTraversalTest, tabAndShiftTabGoThroughTheEnabledElementsInLayoutOrderAndRoundTheEnds) {
    for (bool middleEnabled : {true, false}) {
        SCOPED_TRACE(middleEnabled ? "all enabled" : "middle disabled");
        ComposeTester tester({.width = 200, .height = 200});
        Screen screen;
        screen.middleEnabled = middleEnabled;
        tester.setContent([&] { screen.compose(); });
        EXPECT_EQ(focusedTag(tester), "none");

        std::vector<std::string> forward;
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(tester.pressKey(Key::TAB));
            forward.push_back(focusedTag(tester));
        }
        std::vector<std::string> expected =
            middleEnabled ? std::vector<std::string>{"header", "tab1", "tab2", "tab3", "footer", "header"}
                          : std::vector<std::string>{"header", "tab1", "tab3", "footer", "header", "tab1"};
        EXPECT_EQ(forward, expected);

        tester.focusManager().clearFocus();
        std::vector<std::string> backward;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(tester.pressKey(Key::TAB, {.shift = true}));
            backward.push_back(focusedTag(tester));
        }
        EXPECT_EQ(backward, (std::vector<std::string>{"footer", "tab3", middleEnabled ? "tab2" : "tab1"}));
        // Ctrl+Tab is the screen's to take, not the traversal's.
        EXPECT_FALSE(tester.pressKey(Key::TAB, {.ctrl = true}));
        EXPECT_TRUE(screen.clicks.empty());
    }
}

TEST(FocusTraversalTest, enterClicksTheFocusedElementOnceAPressSpaceDoesNotAndNothingWhenNoneIsFocused) {
    ComposeTester tester({.width = 200, .height = 200});
    Screen screen;
    tester.setContent([&] { screen.compose(); });
    EXPECT_FALSE(tester.pressKey(Key::ENTER));
    EXPECT_FALSE(tester.pressKey(Key::SPACE));
    tester.pressKey(Key::TAB);
    tester.pressKey(Key::TAB);
    EXPECT_TRUE(tester.pressKey(Key::ENTER));
    EXPECT_TRUE(tester.pressKey(Key::NUMPAD_ENTER));
    // Space is the window's (a player's play and pause), not the focused element's.
    EXPECT_FALSE(tester.pressKey(Key::SPACE));
    // A held key repeats its press: still one click.
    EXPECT_TRUE(tester.sendKey({.key = Key::ENTER, .type = KeyEventType::DOWN}));
    EXPECT_TRUE(tester.sendKey({.key = Key::ENTER, .type = KeyEventType::DOWN, .repeat = true}));
    EXPECT_TRUE(tester.sendKey({.key = Key::ENTER, .type = KeyEventType::UP}));
    EXPECT_FALSE(tester.pressKey(Key::ENTER, {.ctrl = true}));
    EXPECT_EQ(screen.clicks, (std::vector<std::string>{"tab1", "tab1", "tab1"}));
    // A press of the pointer on another clickable clicks it and ends the keyboard's stay, focusing nothing.
    const auto footer = tester.onNodeWithTag("footer").boundsInRoot;
    tester.press({static_cast<float>(footer.left + 2), static_cast<float>(footer.top + 2)});
    tester.release({static_cast<float>(footer.left + 2), static_cast<float>(footer.top + 2)});
    EXPECT_EQ(screen.clicks.back(), "footer");
    EXPECT_EQ(focusedTag(tester), "none");
}

TEST(FocusTraversalTest, arrowsMoveInsideTheGroupAlongItsAxisAndStopAtItsEnds) {
    struct Case {
        const char* name;
        std::optional<FocusGroupAxis> axis;
        Key next;
        Key previous;
        Key across;
    };
    for (const Case& c : {Case{"row", FocusGroupAxis::HORIZONTAL, Key::RIGHT, Key::LEFT, Key::DOWN},
                          Case{"column", FocusGroupAxis::VERTICAL, Key::DOWN, Key::UP, Key::RIGHT}}) {
        SCOPED_TRACE(c.name);
        ComposeTester tester({.width = 200, .height = 200});
        Screen screen;
        screen.rowAxis = c.axis;
        tester.setContent([&] { screen.compose(); });
        tester.pressKey(Key::TAB);
        tester.pressKey(Key::TAB);
        ASSERT_EQ(focusedTag(tester), "tab1");
        EXPECT_FALSE(tester.pressKey(c.across));
        EXPECT_FALSE(tester.pressKey(c.previous));
        std::vector<std::string> seen;
        for (int i = 0; i < 3; ++i) {
            tester.pressKey(c.next);
            seen.push_back(focusedTag(tester));
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"tab2", "tab3", "tab3"}));
        EXPECT_TRUE(tester.pressKey(c.previous));
        EXPECT_EQ(focusedTag(tester), "tab2");
    }
    // Outside any group the arrows move nothing.
    ComposeTester tester({.width = 200, .height = 200});
    Screen screen;
    screen.rowAxis.reset();
    tester.setContent([&] { screen.compose(); });
    tester.pressKey(Key::TAB);
    for (Key key : {Key::LEFT, Key::RIGHT, Key::UP, Key::DOWN})
        EXPECT_FALSE(tester.pressKey(key));
    EXPECT_EQ(focusedTag(tester), "header");
}

// A group Tab stops in once: Tab reaches its first member and leaves from the one the arrows moved to, Shift+Tab
// the same way back; a disabled first member gives its place to the next.
TEST(FocusTraversalTest, aGroupWithOneTabStopIsOneStopWhereverTheArrowsMovedInIt) {
    struct Case {
        const char* name;
        bool middleEnabled;
        std::vector<Key> arrows;  // pressed once Tab reached the group
        std::string stop;         // where they leave the focus
    };
    const std::vector<Case> cases = {
        {"no arrow", true, {}, "tab1"},
        {"one right", true, {Key::RIGHT}, "tab2"},
        {"to the end", true, {Key::RIGHT, Key::RIGHT, Key::RIGHT}, "tab3"},
        {"past a disabled member", false, {Key::RIGHT}, "tab3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeTester tester({.width = 200, .height = 200});
        Screen screen;
        screen.middleEnabled = c.middleEnabled;
        screen.stops = FocusGroupTabStops::ONE;
        tester.setContent([&] { screen.compose(); });
        tester.pressKey(Key::TAB);
        tester.pressKey(Key::TAB);
        ASSERT_EQ(focusedTag(tester), "tab1");
        for (Key key : c.arrows)
            tester.pressKey(key);
        EXPECT_EQ(focusedTag(tester), c.stop);
        tester.pressKey(Key::TAB);
        EXPECT_EQ(focusedTag(tester), "footer");
        tester.pressKey(Key::TAB, {.shift = true});
        EXPECT_EQ(focusedTag(tester), "tab1") << "coming back, Tab enters at the group's first";
        tester.pressKey(Key::TAB, {.shift = true});
        EXPECT_EQ(focusedTag(tester), "header");
    }
}

// A row of choices (a radio group, the home's tabs) is entered at its selected choice, from either side, and Home
// and End go to its first and last member; a group Tab passes through each member of has no ends for them.
TEST(FocusTraversalTest, aRowOfChoicesIsEnteredAtItsSelectedOneAndHomeAndEndGoToItsEnds) {
    struct Case {
        const char* name;
        std::optional<int> selected;
        bool middleEnabled;
        std::string entered;  // where Tab (and Shift+Tab from the footer) lands
    };
    const std::vector<Case> cases = {
        {"the middle one selected", 2, true, "tab2"},
        {"the last one selected", 3, true, "tab3"},
        {"the selected one disabled", 2, false, "tab1"},
        {"no choices: the first", std::nullopt, true, "tab1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeTester tester({.width = 200, .height = 200});
        Screen screen;
        screen.selected = c.selected;
        screen.middleEnabled = c.middleEnabled;
        screen.stops = FocusGroupTabStops::ONE;
        tester.setContent([&] { screen.compose(); });
        tester.pressKey(Key::TAB);
        tester.pressKey(Key::TAB);
        ASSERT_EQ(focusedTag(tester), c.entered);
        EXPECT_TRUE(tester.pressKey(Key::END));
        EXPECT_EQ(focusedTag(tester), "tab3");
        EXPECT_TRUE(tester.pressKey(Key::HOME));
        EXPECT_EQ(focusedTag(tester), "tab1");
        EXPECT_TRUE(tester.pressKey(Key::HOME)) << "at the first already";
        EXPECT_EQ(focusedTag(tester), "tab1");
        tester.pressKey(Key::TAB);
        ASSERT_EQ(focusedTag(tester), "footer");
        tester.pressKey(Key::TAB, {.shift = true});
        EXPECT_EQ(focusedTag(tester), c.entered) << "coming back";
        EXPECT_TRUE(screen.clicks.empty());
    }

    ComposeTester tester({.width = 200, .height = 200});
    Screen screen;
    tester.setContent([&] { screen.compose(); });
    tester.pressKey(Key::TAB);
    tester.pressKey(Key::TAB);
    tester.pressKey(Key::TAB);
    ASSERT_EQ(focusedTag(tester), "tab2");
    EXPECT_FALSE(tester.pressKey(Key::END));
    EXPECT_FALSE(tester.pressKey(Key::HOME));
    EXPECT_EQ(focusedTag(tester), "tab2");
}

TEST(FocusTraversalTest, theProvidedMarkIsDrawnOverTheFocusedElementOnlyWhileItHasTheFocus) {
    const graphics::Color white = graphics::Color::rgba(255, 255, 255);
    const graphics::Color mark = graphics::Color::rgba(255, 0, 0);
    ComposeTester tester({.width = 8, .height = 4});
    tester.setContent([&] {
        runtime::CompositionLocalProvider({LocalFocusMark.provides([mark](layout::DrawScope& scope) {
                                              scope.drawRect(mark, {1, 1, 3, 3});
                                          })},
                                          [&] {
                                              Row(Modifier().background(white), [&] {
                                                  Box(Modifier().size(4_dp).testTag("a").then(clickable([] {})));
                                                  Box(Modifier().size(4_dp).testTag("b").then(clickable([] {})));
                                              });
                                          });
    });
    std::vector<std::pair<graphics::Color, char>> legend{{white, 'w'}, {mark, 'M'}};
    EXPECT_EQ(test::asciiPicture(tester.captureToImage(), legend), "wwwwwwww\nwwwwwwww\nwwwwwwww\nwwwwwwww\n");
    tester.pressKey(Key::TAB);
    tester.pressKey(Key::TAB);
    EXPECT_EQ(test::asciiPicture(tester.captureToImage(), legend), "wwwwwwww\nwwwwwMMw\nwwwwwMMw\nwwwwwwww\n");
    tester.focusManager().clearFocus();
    tester.waitForIdle();
    EXPECT_EQ(test::asciiPicture(tester.captureToImage(), legend), "wwwwwwww\nwwwwwwww\nwwwwwwww\nwwwwwwww\n");
}

// The window's keys: what the focused element and the focus moves leave, never while a text field has the focus.
TEST(FocusTraversalTest, theWindowsKeyHandlersGetTheKeysLeftOverUnlessATextFieldHasTheFocus) {
    ComposeTester tester({.width = 200, .height = 200});
    std::vector<std::string> clicks;
    std::vector<std::string> windowKeys;
    std::shared_ptr<FocusTarget> field;
    tester.setContent([&] {
        WindowKeyHandler([&](const KeyEvent& e) {
            if (e.key != Key::SPACE && e.key != Key::P)
                return false;
            if (e.isDown())
                windowKeys.push_back(e.key == Key::SPACE ? "space" : "p");
            return true;
        });
        Column([&] {
            Box(Modifier().size(20_dp).testTag("button").then(clickable([&] { clicks.push_back("button"); })));
            // A field in all but drawing: its target takes text.
            field = rememberFocusTarget();
            field->onTextInput = [](const TextInputEvent&) {};
            Box(Modifier().size(20_dp).testTag("field").then(focusable(field, true, std::nullopt)));
        });
    });
    EXPECT_TRUE(tester.pressKey(Key::SPACE));
    EXPECT_FALSE(tester.pressKey(Key::ENTER));
    tester.pressKey(Key::TAB);
    EXPECT_TRUE(tester.pressKey(Key::ENTER));
    // The focused button leaves Space to the window.
    EXPECT_TRUE(tester.pressKey(Key::SPACE));
    EXPECT_TRUE(tester.pressKey(Key::P));
    tester.pressKey(Key::TAB);
    ASSERT_EQ(focusedTag(tester), "field");
    EXPECT_FALSE(tester.pressKey(Key::SPACE));
    EXPECT_FALSE(tester.pressKey(Key::P));
    EXPECT_EQ(clicks, (std::vector<std::string>{"button"}));
    EXPECT_EQ(windowKeys, (std::vector<std::string>{"space", "space", "p"}));
}

// A traversal index orders siblings for Tab alone: an element composed after the one it overlaps stays on top for
// the pointer (a press in the overlap clicks it), yet comes first to the keyboard.
TEST(FocusTraversalTest, aTraversalIndexOrdersTheKeyboardAndLeavesThePointersHitOrderAsComposed) {
    for (int index : {0, -1}) {
        SCOPED_TRACE(index == 0 ? "no index: as composed" : "index -1: first to Tab");
        ComposeTester tester({.width = 200, .height = 200});
        std::vector<std::string> clicks;
        tester.setContent([&] {
            Box(Modifier().size(100_dp), [&] {
                Box(Modifier().size(40_dp).testTag("under").then(clickable([&] { clicks.push_back("under"); })));
                Box(Modifier().size(20_dp).testTag("over").then(focusTraversalIndex(index)).then(clickable([&] {
                    clicks.push_back("over");
                })));
            });
        });
        tester.press({5.f, 5.f});
        tester.release({5.f, 5.f});
        EXPECT_EQ(clicks, (std::vector<std::string>{"over"}));
        tester.focusManager().clearFocus();
        tester.waitForIdle();
        tester.pressKey(Key::TAB);
        EXPECT_EQ(focusedTag(tester), index == 0 ? "under" : "over");
        tester.pressKey(Key::TAB);
        EXPECT_EQ(focusedTag(tester), index == 0 ? "over" : "under");
    }
}

// A radio group of choices one under another: one Tab stop entered at the chosen one, all four arrows move along it
// and stop at its ends, Home and End go to them, and Space chooses the focused one as Enter does, leaving the
// window's keys nothing.
TEST(FocusTraversalTest, aRadioGroupTakesEveryArrowAndSpaceChoosesTheFocusedChoice) {
    ComposeTester tester({.width = 200, .height = 200});
    Screen screen;
    screen.rowAxis = FocusGroupAxis::VERTICAL;
    screen.radio = true;
    screen.selected = 2;
    std::vector<std::string> windowKeys;
    tester.setContent([&] {
        WindowKeyHandler([&](const KeyEvent& e) {
            if (e.key != Key::SPACE)
                return false;
            if (e.isDown())
                windowKeys.push_back("space");
            return true;
        });
        screen.compose();
    });
    tester.pressKey(Key::TAB);
    tester.pressKey(Key::TAB);
    ASSERT_EQ(focusedTag(tester), "tab2");
    const std::vector<std::pair<Key, std::string>> moves = {
        {Key::RIGHT, "tab3"}, {Key::RIGHT, "tab3"}, {Key::LEFT, "tab2"}, {Key::UP, "tab1"},
        {Key::UP, "tab1"},    {Key::DOWN, "tab2"},  {Key::END, "tab3"},  {Key::HOME, "tab1"},
    };
    for (const auto& [key, then] : moves) {
        tester.pressKey(key);
        EXPECT_EQ(focusedTag(tester), then);
    }
    EXPECT_TRUE(tester.pressKey(Key::SPACE));
    tester.pressKey(Key::DOWN);
    EXPECT_TRUE(tester.pressKey(Key::ENTER));
    EXPECT_EQ(screen.clicks, (std::vector<std::string>{"tab1", "tab2"}));
    tester.pressKey(Key::TAB);
    EXPECT_EQ(focusedTag(tester), "footer");
    tester.pressKey(Key::TAB, {.shift = true});
    EXPECT_EQ(focusedTag(tester), "tab2") << "back at the chosen one";
    // Off the group Space is the window's again.
    tester.pressKey(Key::TAB, {.shift = true});
    ASSERT_EQ(focusedTag(tester), "header");
    tester.pressKey(Key::SPACE);
    EXPECT_EQ(windowKeys.size(), 1u);
}

}  // namespace
}  // namespace orv::ui::input
