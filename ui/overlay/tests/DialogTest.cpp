#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/input/BackHandler.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/overlay/Dialog.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::overlay {
namespace {

using graphics::Color;
using layout::Box;
using layout::Modifier;
using test::ComposeTester;
using namespace unit::literals;

// A screen with a clickable button (counting clicks) and a navigation back handler (counting backs) under a
// dialog whose content is a 100x50 box with a clickable button inside.
struct DialogScreen {
    int dismissals = 0;
    int buttonClicks = 0;
    int insideClicks = 0;
    int navigationBacks = 0;
    runtime::MutableState<bool> open{true};

    void compose(const DialogProperties& properties) {
        input::BackHandler(true, [this] { ++navigationBacks; });
        Box(Modifier().size(40_dp).testTag("button").then(input::clickable([this] { ++buttonClicks; })));
        if (open.value()) {
            Dialog([this] { ++dismissals; }, properties,
                   [this] {
                       Box(Modifier().size(100_dp, 50_dp).testTag("content"), [this] {
                           Box(Modifier().size(20_dp).testTag("inside").then(
                               input::clickable([this] { ++insideClicks; })));
                       });
                   });
        }
    }
};

void click(ComposeTester& tester, input::Offset at) {
    tester.press(at);
    tester.release(at);
}

TEST(DialogTest, isCentredOnItsScrimAndDismissedOnlyWhereItsPropertiesAllow) {
    struct Case {
        const char* name;
        bool dismissOnBackPress;
        bool dismissOnClickOutside;
        int expectedDismissals;
    };
    for (const Case& c : {Case{"dismissible", true, true, 2}, Case{"back only", true, false, 1},
                          Case{"outside only", false, true, 1}, Case{"neither", false, false, 0}}) {
        SCOPED_TRACE(c.name);
        ComposeTester tester({.width = 320, .height = 240});
        DialogScreen screen;
        DialogProperties properties{.dismissOnBackPress = c.dismissOnBackPress,
                                    .dismissOnClickOutside = c.dismissOnClickOutside};
        tester.setContent([&] { screen.compose(properties); });
        EXPECT_EQ(tester.onNodeWithTag("content").boundsInRoot, (unit::IntRect{110, 95, 210, 145}));

        // The dialog layer takes back even when it may not dismiss: the screen below never sees it.
        EXPECT_TRUE(tester.pressBack());
        click(tester, {5, 200});    // outside the content, on no button
        click(tester, {200, 140});  // inside the content, on no button
        tester.performClick(tester.onNode(semantics::hasTestTag("inside")));
        EXPECT_EQ(screen.dismissals, c.expectedDismissals);
        EXPECT_EQ(screen.insideClicks, 1);
        EXPECT_EQ(screen.navigationBacks, 0);
    }
}

TEST(DialogTest, isModalNothingBelowIsClickedAndClosingItRestoresInput) {
    ComposeTester tester({.width = 320, .height = 240});
    DialogScreen screen;
    tester.setContent([&] { screen.compose({}); });
    // The click aimed at the button lands on the scrim: it dismisses the dialog and clicks nothing.
    tester.performClick(tester.onNode(semantics::hasTestTag("button")));
    EXPECT_EQ(screen.buttonClicks, 0);
    EXPECT_EQ(screen.dismissals, 1);

    screen.open.setValue(false);
    tester.waitForIdle();
    EXPECT_TRUE(tester.onAllNodesWithTag("content").empty());
    tester.performClick(tester.onNode(semantics::hasTestTag("button")));
    EXPECT_EQ(screen.buttonClicks, 1);
    EXPECT_TRUE(tester.pressBack());
    EXPECT_EQ(screen.navigationBacks, 1);
}

TEST(DialogTest, theLaterOfTwoDialogsIsOnTopAndTakesBackFirst) {
    ComposeTester tester({.width = 320, .height = 240});
    std::vector<std::string> dismissed;
    runtime::MutableState<bool> firstOpen(true);
    runtime::MutableState<bool> secondOpen(true);
    int firstClicks = 0;
    tester.setContent([&] {
        if (firstOpen.value()) {
            Dialog(
                [&] {
                    dismissed.push_back("first");
                    firstOpen.setValue(false);
                },
                {},
                [&] { Box(Modifier().size(100_dp).testTag("first").then(input::clickable([&] { ++firstClicks; }))); });
        }
        if (secondOpen.value()) {
            Dialog(
                [&] {
                    dismissed.push_back("second");
                    secondOpen.setValue(false);
                },
                {}, [&] { Box(Modifier().size(20_dp).testTag("second")); });
        }
    });
    // The first dialog's content (beside the second's) is under the second's scrim.
    click(tester, {115, 75});
    EXPECT_EQ(firstClicks, 0);
    EXPECT_EQ(dismissed, (std::vector<std::string>{"second"}));
    EXPECT_TRUE(tester.pressBack());
    EXPECT_EQ(dismissed, (std::vector<std::string>{"second", "first"}));
    EXPECT_FALSE(tester.pressBack());
}

TEST(DialogTest, contentTallerThanTheWindowStopsAtTheMarginsAndItsBodyScrolls) {
    ComposeTester tester({.width = 320, .height = 240, .density = unit::Density{2}});
    std::optional<scroll::ScrollState> state;
    tester.setContent([&] {
        Dialog([] {}, {},
               [&] {
                   state = scroll::rememberScrollState();
                   Box(Modifier().width(100_dp).testTag("body").then(scroll::verticalScroll(*state)),
                       [] { Box(Modifier().size(100_dp, 400_dp)); });
               });
    });
    // 24 dp at density 2 is 48 px from the top and the bottom.
    EXPECT_EQ(tester.onNodeWithTag("body").boundsInRoot, (unit::IntRect{60, 48, 260, 192}));
    tester.swipe({160, 180}, {160, 60}, 200);
    EXPECT_GT(state->value(), 0);
}

TEST(DialogTest, openingLeavesTheListBelowUnmeasuredAndAChangeBelowIsRedrawnUnderTheScrim) {
    ComposeTester tester({.width = 320, .height = 240});
    runtime::MutableState<bool> open(false);
    runtime::MutableState<Color> rowColor(Color::rgba(255, 0, 0));
    tester.setContent([&] {
        layout::Column(Modifier(), [&] {
            Box(Modifier().size(20_dp).background(rowColor.value()));
            for (int i = 0; i < 1000; ++i)
                Box(Modifier().size(300_dp, 2_dp).background(Color::rgba(0, 0, 255)));
        });
        if (open.value())
            Dialog([] {}, {}, [] { Box(Modifier().size(50_dp).background(Color::rgba(255, 255, 255))); });
    });
    uint64_t measured = tester.measureCount();
    open.setValue(true);
    tester.waitForIdle();
    // Only the dialog's own nodes measured: the scrim, the content holder and its box (and the layer root).
    EXPECT_LE(tester.measureCount() - measured, 4u);
    // A dialog standing idle asks for no frame.
    EXPECT_FALSE(tester.scene().needsFrame());

    rowColor.setValue(Color::rgba(0, 255, 0));
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{0, 0, 20, 20}));
    const auto& image = tester.captureToImage();
    // Black at 60 % over the new green and over the unchanged blue around it.
    EXPECT_EQ(image.pixel(5, 5), Color::rgba(0, 102, 0));
    EXPECT_EQ(image.pixel(5, 30), Color::rgba(0, 0, 102));
}

// A dialog opened and closed by a state of a skippable group's own (the group alone is composed again, or skipped
// while the screen around it changes) shows, stays and goes exactly when that state says.
TEST(DialogTest, aDialogOfASkippableGroupsOwnStateShowsStaysWhileTheGroupIsSkippedAndGoes) {
    ComposeTester tester({.width = 320, .height = 240, .background = Color::WHITE});
    runtime::MutableState<int> around(0);
    int groupRuns = 0, confirmed = 0;
    tester.setContent([&] {
        layout::Column([&] {
            Box(Modifier().size(unit::Dp{10.f + static_cast<float>(around.value())}, 10_dp));
            runtime::skippableGroup(runtime::Site::current(), runtime::Keys<>(), [&groupRuns, &confirmed] {
                ++groupRuns;
                runtime::MutableState<bool> asking =
                    runtime::remember([] { return runtime::MutableState<bool>(false); });
                Box(Modifier().size(40_dp).testTag("ask").then(input::clickable([asking] { asking.setValue(true); })));
                if (asking.value()) {
                    Dialog([asking] { asking.setValue(false); }, {},
                           [asking, &confirmed] {
                               Box(Modifier()
                                       .size(100_dp, 50_dp)
                                       .testTag("question")
                                       .then(input::clickable([asking, &confirmed] {
                                           ++confirmed;
                                           asking.setValue(false);
                                       })));
                           });
                }
            });
        });
    });
    const auto shown = [&] { return tester.onAllNodesWithTag("question").size(); };
    EXPECT_EQ(shown(), 0u);
    tester.performClick(tester.onNode(semantics::hasTestTag("ask")));
    ASSERT_EQ(shown(), 1u);
    const unit::IntRect question = tester.onNodeWithTag("question").boundsInRoot;
    EXPECT_NE(tester.captureToImage().pixel(question.left + 1, question.top + 1), Color::WHITE);

    // The screen around it changes: the group is skipped and its dialog stays, above everything and clickable.
    const int runs = groupRuns;
    around.setValue(5);
    tester.waitForIdle();
    EXPECT_EQ(groupRuns, runs);
    ASSERT_EQ(shown(), 1u);
    tester.performClick(tester.onNode(semantics::hasTestTag("question")));
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(shown(), 0u);
    // What the dialog covered is drawn again without it.
    EXPECT_EQ(tester.captureToImage().pixel(question.left + 1, question.top + 1), Color::WHITE);

    // Opened again and dismissed by back.
    tester.performClick(tester.onNode(semantics::hasTestTag("ask")));
    ASSERT_EQ(shown(), 1u);
    EXPECT_TRUE(tester.pressBack());
    EXPECT_EQ(shown(), 0u);
    EXPECT_EQ(confirmed, 1);
}

}  // namespace
}  // namespace orv::ui::overlay
