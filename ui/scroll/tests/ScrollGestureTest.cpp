/*
 * Drives scroll containers with simulated pointer and wheel input and checks the scroll position,
 * the clicks that reach the content and the drag interactions reported. Clickable rows and boxes
 * count their clicks in a map, which shows whether a gesture was taken by the scroller or left to
 * the content. Time moves under the tester's control, so a test can look at the state right after
 * a release and again once a fling had time to run. The last test feeds the velocity tracker
 * directly, without any layout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/VelocityTracker.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::scroll {
namespace {

using namespace unit::literals;
using input::Interaction;
using input::Offset;
using layout::Box;
using layout::Modifier;
using test::ComposeTester;

// Clicks by row tag.
using Clicks = std::map<std::string, int>;

// `count` clickable rows of `height` dp, tagged "<prefix><i>", counting their clicks.
void ClickableRows(int count, unit::Dp height, const std::string& prefix, Clicks& clicks) {
    for (int i = 0; i < count; ++i) {
        // The tag is captured by value because it ends with this iteration, the map by reference,
        // so the map must outlive the rows. An entry appears only with the first click, which lets
        // tests compare whole maps or check that one is empty.
        std::string tag = prefix + std::to_string(i);
        Box(Modifier().fillMaxWidth().height(height).testTag(tag).then(
            input::clickable([&clicks, tag] { ++clicks[tag]; })));
    }
}

// A 100 x 400 page at density 1 of sixty 50 px clickable rows (3,000 px): at most 2,600 px down.
struct Page {
    ComposeTester tester{{.width = 200, .height = 500}};
    ScrollState state{0};
    // Read inside the content below, so setting it composes again with the new option.
    runtime::MutableState<bool> enabled{true};
    Clicks clicks;
    std::vector<Interaction> interactions;
    // The initializer uses `state` and `tester`, and the callback writes to `interactions`, so
    // this member has to stay declared after them. It is also destroyed before them, which ends
    // the subscription while the vector still exists.
    platform::concurrent::Subscription log = state.interactionSource().interactions().collect(
        tester.sharedDispatcher(), [this](const Interaction& i) { interactions.push_back(i); });

    Page() {
        // This state is created outside the composition, so it is given a frame clock by hand;
        // without one animateScrollTo would jump. Flings do not depend on it: scrollable() takes
        // their clock from the composer.
        state.setFrameClock(tester.scene().composition().frameClock());
        tester.setContent([this] {
            layout::Column(Modifier().size(100_dp, 400_dp).then(verticalScroll(state, {.enabled = enabled.value()})),
                           [this] { ClickableRows(60, 50_dp, "row ", clicks); });
        });
    }
    int totalClicks() const {
        int n = 0;
        for (const auto& [tag, count] : clicks)
            n += count;
        return n;
    }
    // Leaves out the ids, so that tests can compare just the order of starts, stops and
    // cancellations.
    std::vector<Interaction::Kind> kinds() const {
        std::vector<Interaction::Kind> out;
        for (const auto& i : interactions)
            out.push_back(i.kind);
        return out;
    }
};

TEST(ScrollGestureTest, aMoveWithinTheSlopClicksAndADragBeyondItScrollsByTheRestWithoutClicking) {
    using Kind = Interaction::Kind;
    struct Case {
        const char* name;
        std::vector<float> moves;  // pointer y after each move, from 240 (in row 4)
        int scrolled;
        int clicks;
        std::vector<Kind> interactions;
    };
    // The expected values rest on a touch slop of 8 px. The move to 230 is 10 px, of which 2
    // scroll; the next two add 10 each, giving 22. Moving back and forth sums to -7, -1 and -6, so
    // the net distance stays within the slop. The drag down at the start still counts as a drag
    // and prevents the click, although the position cannot go below 0.
    std::vector<Case> cases = {
        {"a 5 px move", {235.f}, 0, 1, {}},
        {"a move back and forth within the slop", {233.f, 239.f, 234.f}, 0, 1, {}},
        {"a 30 px drag up", {230.f, 220.f, 210.f}, 22, 0, {Kind::DRAG_START, Kind::DRAG_STOP}},
        {"a drag down at the start", {270.f}, 0, 0, {Kind::DRAG_START, Kind::DRAG_STOP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.tester.press({50, 240});
        for (float y : c.moves)
            page.tester.moveTo({50, y});
        page.tester.release({50, c.moves.back()});
        // Gives a fling time to show itself. The loop advances no time between the moves, and
        // samples without time between them have zero velocity, so the position has to stay where
        // the drag left it.
        page.tester.advanceTimeBy(1'000);
        EXPECT_EQ(page.state.value(), c.scrolled);
        EXPECT_EQ(page.totalClicks(), c.clicks);
        EXPECT_EQ(page.clicks["row 4"], c.clicks);
        EXPECT_EQ(page.kinds(), c.interactions);
        EXPECT_FALSE(page.state.isScrollInProgress());
    }
}

TEST(ScrollGestureTest, aDragCutShortByDisablingTheScrollReportsItsCancellationAndScrollsNoMore) {
    Page page;
    page.tester.press({50, 240});
    page.tester.moveTo({50, 220});
    // 20 px of movement less the 8 px slop.
    EXPECT_EQ(page.state.value(), 12);
    EXPECT_TRUE(page.state.isScrollInProgress());
    // The enabled flag is one of the gesture's keys, so changing it replaces the running gesture
    // block. The suspended drag ends with a CancelledError, and its handler ends the drag on the
    // state and reports DRAG_CANCEL before rethrowing.
    page.enabled.setValue(false);
    page.tester.waitForIdle();
    EXPECT_EQ(page.kinds(),
              (std::vector<Interaction::Kind>{Interaction::Kind::DRAG_START, Interaction::Kind::DRAG_CANCEL}));
    EXPECT_FALSE(page.state.isScrollInProgress());
    // The pointer is still down, but the block now in place returns at once, so these events
    // neither scroll nor report anything.
    page.tester.moveTo({50, 150});
    page.tester.release({50, 150});
    page.tester.advanceTimeBy(1'000);
    EXPECT_EQ(page.state.value(), 12);
    EXPECT_EQ(page.totalClicks(), 0);
}

TEST(ScrollGestureTest, aFastReleaseFlingsUntilItRestsAndARestBeforeTheReleaseDoesNot) {
    // 300 px in 100 ms: 292 px past the slop, then a fling at 3,000 px/s that rests 3000 / 4.2 px further.
    Page flung;
    flung.tester.swipe({50, 380}, {50, 80}, 100);
    // The release only launches the fling. Its movement comes with later frames, so the position
    // still shows the drag alone while the scroll already counts as in progress.
    EXPECT_EQ(flung.state.value(), 292);
    EXPECT_TRUE(flung.state.isScrollInProgress());
    flung.tester.advanceTimeBy(4'000);
    // The target of about 1,006 px is well below the maximum of 2,600, so the fling comes to rest
    // by decay and not by meeting the end.
    EXPECT_NEAR(flung.state.value(), 292 + 714, 3);
    EXPECT_FALSE(flung.state.isScrollInProgress());
    EXPECT_FALSE(flung.tester.scene().needsFrame()) << "a fling that ended asks for no frame";
    EXPECT_EQ(flung.totalClicks(), 0);

    Page rested;
    rested.tester.press({50, 380});
    for (int step = 1; step <= 10; ++step) {
        rested.tester.advanceTimeBy(10);
        rested.tester.moveTo({50, 380.f - 30.f * static_cast<float>(step)});
    }
    // A pause of 50 ms exceeds the tracker's 40 ms limit. The release adds a sample of its own,
    // and walking back from it stops at that gap, so a single sample remains and the velocity is
    // zero, although the moves were as fast as in the swipe above.
    rested.tester.advanceTimeBy(50);
    rested.tester.release({50, 80});
    rested.tester.advanceTimeBy(1'000);
    EXPECT_EQ(rested.state.value(), 292);
}

TEST(ScrollGestureTest, aPressDuringAFlingStopsItAndClicksNothing) {
    Page page;
    page.tester.swipe({50, 380}, {50, 80}, 100);
    page.tester.advanceTimeBy(100);
    int flying = page.state.value();
    EXPECT_GT(flying, 292);
    // The gesture loop sees the press in the INITIAL pass, before the row does. It finds a running
    // scroll, cancels it and consumes the press, which is why the release further down makes no
    // click.
    page.tester.press({50, 200});
    // Read after the press and compared again 500 ms later, so the check is that nothing moves any
    // more, whatever distance the fling had covered by then.
    int stopped = page.state.value();
    page.tester.advanceTimeBy(500);
    EXPECT_EQ(page.state.value(), stopped);
    EXPECT_FALSE(page.state.isScrollInProgress());
    page.tester.release({50, 200});
    EXPECT_EQ(page.totalClicks(), 0);

    // The next tap, with nothing running, clicks.
    page.tester.press({50, 200});
    page.tester.release({50, 200});
    EXPECT_EQ(page.totalClicks(), 1);
}

// A 200 x 400 page (density 1) whose first item is a 100 px high strip of ten 80 px boxes scrolling sideways.
struct NestedPage {
    ComposeTester tester{{.width = 200, .height = 400}};
    ScrollState page{0};
    ScrollState strip{0};
    Clicks clicks;

    NestedPage() {
        // The boxes are 800 px wide in all, so the strip can move 600 px; the page holds 100 + 20
        // * 50 = 1,100 px and can move 700. Both have room for the drags below.
        tester.setContent([this] {
            layout::Column(Modifier().size(200_dp, 400_dp).then(verticalScroll(page)), [this] {
                layout::Row(Modifier().fillMaxWidth().height(100_dp).then(horizontalScroll(strip)), [this] {
                    for (int i = 0; i < 10; ++i) {
                        std::string tag = "box " + std::to_string(i);
                        Box(Modifier().size(80_dp, 100_dp).then(input::clickable([this, tag] { ++clicks[tag]; })));
                    }
                });
                ClickableRows(20, 50_dp, "row ", clicks);
            });
        });
    }
};

TEST(ScrollGestureTest, aDragScrollsOnlyTheScrollerOfItsAxisAndLeavesTheOtherAxisToOthers) {
    struct Case {
        const char* name;
        Offset to;
        int page;
        int strip;
    };
    // Each drag covers 30 px in two moves of 15. The first passes the 8 px slop and scrolls 7, the
    // second scrolls 15, together 22. On the other axis the movement sums to 0, so that scroller
    // never reaches its slop.
    for (Case c : {Case{"vertical", {100, 20}, 22, 0}, Case{"horizontal", {70, 50}, 0, 22}}) {
        SCOPED_TRACE(c.name);
        NestedPage nested;
        nested.tester.press({100, 50});
        nested.tester.moveTo({(100 + c.to.x) / 2, (50 + c.to.y) / 2});
        nested.tester.moveTo(c.to);
        nested.tester.release(c.to);
        nested.tester.advanceTimeBy(1'000);
        EXPECT_EQ(nested.page.value(), c.page);
        EXPECT_EQ(nested.strip.value(), c.strip);
        EXPECT_TRUE(nested.clicks.empty());
    }
}

// At density 2: a 200 x 400 px page holding a 100 px strip (1,600 px wide) and a 100 px inner column (300 px).
TEST(ScrollGestureTest, aWheelNotchGoesToTheInnermostScrollerThatCanMoveThatWay) {
    struct Case {
        const char* name;
        Offset at;
        input::KeyboardModifiers modifiers;
        bool innerAtEnd;
        int page;
        int strip;
        int inner;
    };
    // One notch is 48 dp, or 96 px at density 2. Without shift the notch has no horizontal part,
    // so the strip leaves it unconsumed for the page; shift turns it horizontal, which the page in
    // turn ignores. The inner column can move 300 - 100 = 200 px, and once there it cannot scroll
    // forward, so the page takes the notch.
    std::vector<Case> cases = {
        {"over the strip", {100, 50}, {}, false, 96, 0, 0},
        {"over the strip with shift", {100, 50}, {.shift = true}, false, 0, 96, 0},
        {"over the inner column", {100, 150}, {}, false, 0, 0, 96},
        {"over the inner column at its end", {100, 150}, {}, true, 96, 0, 200},
        {"over the page", {100, 300}, {}, false, 96, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeTester tester({.width = 200, .height = 400, .density = {2, 1.f}});
        ScrollState page(0), strip(0), inner(0);
        tester.setContent([&] {
            layout::Column(Modifier().size(100_dp, 200_dp).then(verticalScroll(page)), [&] {
                layout::Row(Modifier().fillMaxWidth().height(50_dp).then(horizontalScroll(strip)), [&] {
                    for (int i = 0; i < 10; ++i)
                        Box(Modifier().size(80_dp, 50_dp));
                });
                Box(Modifier().fillMaxWidth().height(50_dp).then(verticalScroll(inner)),
                    [&] { Box(Modifier().fillMaxWidth().height(150_dp)); });
                Box(Modifier().fillMaxWidth().height(500_dp));
            });
        });
        // Has to follow setContent: the maximum is INT_MAX until a layout has measured the
        // content.
        if (c.innerAtEnd) {
            inner.scrollTo(inner.maxValue());
            tester.waitForIdle();
        }
        tester.scrollWheel(c.at, 1.f, c.modifiers);
        EXPECT_EQ(page.value(), c.page);
        EXPECT_EQ(strip.value(), c.strip);
        EXPECT_EQ(inner.value(), c.inner);
    }
}

TEST(ScrollGestureTest, aHeaderAboveAScrolledColumnTakesItsOwnClicksAndOnlyVisibleRowsCanBeClicked) {
    ComposeTester tester({.width = 100, .height = 400});
    ScrollState state(0);
    Clicks clicks;
    tester.setContent([&] {
        layout::Column(Modifier().fillMaxSize(), [&] {
            Box(Modifier().fillMaxWidth().height(50_dp).testTag("header").then(
                input::clickable([&] { ++clicks["header"]; })));
            layout::Column(Modifier().fillMaxWidth().height(300_dp).then(verticalScroll(state)),
                           [&] { ClickableRows(20, 50_dp, "row ", clicks); });
        });
    });
    state.scrollTo(75);
    tester.waitForIdle();
    // Row 0 now lies at -25..25 and row 1 at 25..75, both partly under the header; the column shows 50..350.
    tester.performClick(tester.onNode(semantics::hasTestTag("header")));
    // Comparing the whole map also shows that no row lying under the header received the click.
    EXPECT_EQ(clicks, (Clicks{{"header", 1}}));
    try {
        tester.performClick(tester.onNode(semantics::hasTestTag("row 0")));
        // Reached only when performClick did not throw. It records the failure without leaving the
        // test, so the check on row 1 still runs.
        ADD_FAILURE() << "a hidden row was clicked";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The node is not visible");
    }
    // The column clips at 50, so only 50..75 of row 1 can be pressed.
    tester.performClick(tester.onNode(semantics::hasTestTag("row 1")));
    EXPECT_EQ(clicks, (Clicks{{"header", 1}, {"row 1", 1}})) << "the visible part of row 1 is pressed";
}

TEST(VelocityTrackerTest, fitsTheLastHundredMillisecondsAndForgetsMovesBeforeARest) {
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, float>> samples;
        float velocity;
    };
    std::vector<std::pair<int64_t, float>> steady;
    // Eleven samples at -3 px per ms, which is -3,000 px/s. The oldest is exactly 100 ms before
    // the newest and still counts, as only samples further back than the horizon are dropped.
    for (int64_t t = 0; t <= 100; t += 10)
        steady.emplace_back(t, -3.f * static_cast<float>(t));
    auto rested = steady;
    // Same position, 50 ms later: the gap cuts off the earlier samples and leaves one, too few for
    // a line.
    rested.emplace_back(150, -300.f);
    auto slowStart = steady;
    for (auto& [t, y] : slowStart)
        t += 200;
    // These go in front because the tracker walks back through samples in the order they were
    // added. They move at only -500 px/s and would flatten the fitted line. With 15 samples in a
    // ring of 20 none is overwritten, so it is the horizon that leaves them out.
    slowStart.insert(slowStart.begin(), {{0, 100.f}, {20, 90.f}, {40, 80.f}, {60, 70.f}});
    std::vector<Case> cases = {
        {"300 px in 100 ms", steady, -3'000.f},
        {"a 50 ms rest before the release", rested, 0.f},
        {"a slow start more than 100 ms before", slowStart, -3'000.f},
        {"a single sample", {{0, 10.f}}, 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VelocityTracker tracker;
        for (const auto& [t, y] : c.samples)
            tracker.addPosition(t, {0.f, y});
        EXPECT_NEAR(tracker.calculateVelocity().y, c.velocity, 150.f);
        EXPECT_EQ(tracker.calculateVelocity().x, 0.f);
    }
}

}  // namespace
}  // namespace orv::ui::scroll
