#include <gtest/gtest.h>

#include "ui/input/BackHandler.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/input/Focus.hpp"
#include "ui/layout/Box.hpp"
#include "ui/overlay/Dialog.hpp"
#include "ui/overlay/Popup.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::overlay {
namespace {

using layout::Alignment;
using layout::Box;
using layout::Modifier;
using test::ComposeTester;
using namespace unit::literals;

TEST(PopupTest, isPlacedAgainstItsAnchorAndMovedInsideTheWindow) {
    struct Case {
        const char* name;
        Alignment alignment;
        unit::IntOffset offset;
        unit::Dp width;
        unit::IntRect expected;
    };
    // The anchor: a 48 px box at the window's right edge, 20 px from the top.
    for (const Case& c : {
             Case{"top end, below the box", Alignment::TOP_END, {0, 48}, 100_dp, {220, 68, 320, 98}},
             Case{"top start, too wide to the right", Alignment::TOP_START, {0, 48}, 100_dp, {220, 68, 320, 98}},
             Case{"wider than the window", Alignment::TOP_END, {0, 0}, 400_dp, {0, 20, 320, 50}},
             Case{"above the window", Alignment::TOP_START, {-300, -100}, 50_dp, {0, 0, 50, 30}},
         }) {
        SCOPED_TRACE(c.name);
        ComposeTester tester({.width = 320, .height = 240});
        tester.setContent([&] {
            Box(Modifier().fillMaxSize(), layout::BoxOptions{.contentAlignment = Alignment::TOP_END}, [&] {
                Box(Modifier().padding(layout::PaddingValues{.top = 20_dp}), [&] {
                    Box(Modifier().size(48_dp).testTag("anchor"), [&] {
                        Popup(
                            c.alignment, c.offset, [] {}, {},
                            [&] { Box(Modifier().size(c.width, 30_dp).testTag("menu")); });
                    });
                });
            });
        });
        EXPECT_EQ(tester.onNodeWithTag("anchor").boundsInRoot, (unit::IntRect{272, 20, 320, 68}));
        EXPECT_EQ(tester.onNodeWithTag("menu").boundsInRoot, c.expected);
    }
}

// A button filling the window under a popup anchored at its top-left corner.
struct PopupScreen {
    int buttonClicks = 0;
    int menuClicks = 0;
    int dismissals = 0;
    int navigationBacks = 0;

    void compose(const PopupProperties& properties) {
        input::BackHandler(true, [this] { ++navigationBacks; });
        Box(Modifier().fillMaxSize().testTag("button").then(input::clickable([this] { ++buttonClicks; })), [&] {
            Popup(
                Alignment::TOP_START, {}, [this] { ++dismissals; }, properties,
                [this] {
                    Box(Modifier().size(60_dp, 40_dp).testTag("menu").then(input::clickable([this] { ++menuClicks; })));
                });
        });
    }
};

// An outside press dismisses either popup; only one that is not focusable lets the press through to the button.
TEST(PopupTest, aFocusablePopupTakesOutsidePressesAndBackAndOneThatIsNotLetsThemThroughAndCloses) {
    struct Case {
        const char* name;
        PopupProperties properties;
        int dismissals;
        int buttonClicks;
        int navigationBacks;
    };
    for (const Case& c : {
             Case{"focusable", {.focusable = true}, 2, 0, 0},
             Case{"focusable, kept open",
                  {.focusable = true, .dismissOnBackPress = false, .dismissOnClickOutside = false},
                  0,
                  0,
                  0},
             Case{"not focusable", {.focusable = false}, 1, 1, 1},
             Case{"not focusable, kept open", {.focusable = false, .dismissOnClickOutside = false}, 0, 1, 1},
         }) {
        SCOPED_TRACE(c.name);
        ComposeTester tester({.width = 320, .height = 240});
        PopupScreen screen;
        tester.setContent([&] { screen.compose(c.properties); });
        tester.press({200, 200});
        tester.release({200, 200});
        tester.pressBack();
        tester.performClick(tester.onNode(semantics::hasTestTag("menu")));
        EXPECT_EQ(screen.dismissals, c.dismissals);
        EXPECT_EQ(screen.buttonClicks, c.buttonClicks);
        EXPECT_EQ(screen.navigationBacks, c.navigationBacks);
        EXPECT_EQ(screen.menuClicks, 1);
    }
}

TEST(PopupTest, aPopupOpenedFromADialogIsAboveItAndTakesBackBeforeIt) {
    ComposeTester tester({.width = 320, .height = 240});
    std::vector<std::string> dismissed;
    runtime::MutableState<bool> menuOpen(true);
    tester.setContent([&] {
        Dialog([&] { dismissed.push_back("dialog"); }, {},
               [&] {
                   Box(Modifier().size(100_dp), [&] {
                       if (menuOpen.value()) {
                           Popup(
                               Alignment::TOP_START, {},
                               [&] {
                                   dismissed.push_back("menu");
                                   menuOpen.setValue(false);
                               },
                               {.focusable = true}, [] { Box(Modifier().size(10_dp).testTag("menu")); });
                       }
                   });
               });
    });
    EXPECT_EQ(tester.onNodeWithTag("menu").boundsInRoot, (unit::IntRect{110, 70, 120, 80}));
    tester.pressBack();
    tester.pressBack();
    EXPECT_EQ(dismissed, (std::vector<std::string>{"menu", "dialog"}));
}

TEST(PopupTest, aFocusablePopupOrADialogTakesTheFocusFromTheFieldBelow) {
    enum class Opens { FOCUSABLE_POPUP, POPUP, DIALOG };
    struct Case {
        const char* name;
        Opens opens;
        bool fieldKeepsFocus;
    };
    for (const Case& c : {Case{"focusable popup", Opens::FOCUSABLE_POPUP, false}, Case{"popup", Opens::POPUP, true},
                          Case{"dialog", Opens::DIALOG, false}}) {
        SCOPED_TRACE(c.name);
        ComposeTester tester({.width = 320, .height = 240});
        input::FocusRequester requester;
        runtime::MutableState<bool> open(false);
        tester.setContent([&] {
            Box(Modifier().size(100_dp, 30_dp).then(input::focusRequester(requester)).then(input::focusable()), [&] {
                if (!open.value())
                    return;
                auto menu = [] { Box(Modifier().size(10_dp)); };
                if (c.opens == Opens::DIALOG)
                    Dialog([] {}, {}, menu);
                else
                    Popup(
                        Alignment::TOP_START, {}, [] {}, {.focusable = c.opens == Opens::FOCUSABLE_POPUP}, menu);
            });
        });
        ASSERT_TRUE(requester.requestFocus());
        tester.waitForIdle();
        ASSERT_TRUE(tester.focusManager().focused());
        open.setValue(true);
        tester.waitForIdle();
        EXPECT_EQ(tester.focusManager().focused() != nullptr, c.fieldKeepsFocus);
    }
}

}  // namespace
}  // namespace orv::ui::overlay
