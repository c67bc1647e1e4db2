#include "design/component/OrvelFastScroller.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/lazy/LazyList.hpp"

namespace orv::design::component {
namespace {

using namespace ui::unit::literals;
using ui::input::Offset;
using ui::layout::Modifier;
using ui::unit::IntRect;
const theme::OrvelColors& dark = theme::DarkOrvelColors;

// A 320 x 480 px list of `count` clickable 48 dp rows in a fast scroller, density 1 unless told otherwise. At
// density 1 the thumb is 8 px wide at x 310..318 and 40 px long, and it travels 440 px.
struct ScrollerList {
    explicit ScrollerList(int count, OrvelFastScrollerOptions options = {}, ui::unit::Density density = {1})
        : host({.width = 320, .height = 480, .density = density}), count(count) {
        options.onDragStart = [this] { ++dragStarts; };
        if (!options.label)
            options.label = [this](int index) -> std::optional<std::string> {
                labelCalls.push_back(index);
                return std::nullopt;
            };
        host.setContent([this, options] {
            OrvelFastScrollerOptions now = options;
            now.expandedTouch = options.expandedTouch && expanded.value();
            OrvelFastScroller(state, Modifier().fillMaxSize(), now, [this] {
                ui::lazy::LazyColumn(Modifier().fillMaxSize(), {.state = state}, [this](ui::lazy::LazyListScope& list) {
                    list.items(this->count, [this](const ui::lazy::LazyItemScope&, int i) {
                        ui::layout::Box(Modifier().fillMaxWidth().height(48_dp).then(
                            ui::input::clickable([this, i] { ++taps[i]; })));
                    });
                });
            });
        });
    }

    void scrollTo(int index, int offset = 0) {
        state.requestScrollToItem(index, offset);
        host.tester.waitForIdle();
    }
    // Moves the pressed pointer in 2 px steps.
    void dragTo(Offset from, Offset to) {
        const int steps = static_cast<int>(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 2.f) + 1;
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            host.tester.moveTo({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
    }
    // The thumb's drawn rows in `color` (its left column, clear of the grip lines).
    IntRect thumb(ui::graphics::Color color, int column = 310) const {
        return host.inkBox({column, 0, column + 1, host.tester.captureToImage().height()}, color);
    }
    int first() const { return state.firstVisibleItemIndex(); }
    int firstOffset() const { return state.firstVisibleItemScrollOffset(); }

    testing::ComponentHost host;
    ui::lazy::LazyListState state;
    int count;
    // Clearing it restarts the scroller's gesture.
    ui::runtime::MutableState<bool> expanded{true};
    int dragStarts = 0;
    std::vector<int> labelCalls;
    std::map<int, int> taps;
};

TEST(OrvelFastScrollerTest, onlyAListLongerThanFourViewportsOfTouchSizedItemsGetsAThumb) {
    for (int count : {0, 40, 41}) {
        SCOPED_TRACE(count);
        ScrollerList list(count);
        const IntRect thumb = list.thumb(dark.textDim);
        if (count == 41) {
            EXPECT_EQ(thumb, (IntRect{310, 0, 311, 40}));
        } else {
            EXPECT_TRUE(thumb.isEmpty());
        }
        // No thumb, no drag: the down in the gutter is left to the list.
        list.host.tester.press({314, 20});
        list.host.tester.release({314, 20});
        EXPECT_EQ(list.dragStarts, count == 41 ? 1 : 0);
    }
}

TEST(OrvelFastScrollerTest, aDragFromTopToBottomReachesTheLastWholeItemAskingOncePerItem) {
    ScrollerList list(100);
    list.host.tester.press({314, 20});
    EXPECT_EQ(list.dragStarts, 1) << "a down on the thumb in the gutter takes it at once";
    EXPECT_EQ(list.thumb(dark.accent), (IntRect{310, 0, 311, 40}));
    list.dragTo({314, 20}, {314, 530});
    list.host.tester.release({314, 530});
    EXPECT_EQ(list.first(), 90) << "100 items less the 10 the viewport shows";
    EXPECT_EQ(list.firstOffset(), 0);
    EXPECT_EQ(list.labelCalls.back(), 90);
    EXPECT_EQ(std::set<int>(list.labelCalls.begin(), list.labelCalls.end()).size(), list.labelCalls.size())
        << "one call per change of item";
    EXPECT_GE(list.labelCalls.size(), 80u);
    EXPECT_EQ(list.thumb(dark.textDim), (IntRect{310, 440, 311, 480}));
    EXPECT_TRUE(list.taps.empty());
}

// The list lies left of the gutter: a down 30 px below the thumb is not taken, beside the gutter the list scrolls.
TEST(OrvelFastScrollerTest, aDownOffTheThumbIsNotTakenAndTheListScrolls) {
    for (float x : {314.f, 290.f}) {
        SCOPED_TRACE(x);
        ScrollerList list(100);
        list.host.tester.press({x, 70});
        list.dragTo({x, 70}, {x, 10});
        list.host.tester.release({x, 10});
        EXPECT_EQ(list.dragStarts, 0);
        if (x < 308)
            EXPECT_GT(list.first() * 48 + list.firstOffset(), 40) << "the list scrolled under the finger";
    }
}

TEST(OrvelFastScrollerTest, besideTheGutterAVerticalMoveTakesTheThumbAndASidewaysOneLeavesIt) {
    struct Case {
        const char* name;
        bool expandedTouch;
        Offset to;
        int dragStarts;
    };
    for (const Case& c : {Case{"vertical, expanded", true, {290, 260}, 1}, Case{"sideways", true, {270, 242}, 0},
                          Case{"vertical, gutter only", false, {290, 260}, 0}}) {
        SCOPED_TRACE(c.name);
        ScrollerList list(100, {.expandedTouch = c.expandedTouch});
        list.scrollTo(45);  // the thumb's top at 220
        list.host.tester.press({290, 240});
        EXPECT_EQ(list.dragStarts, 0) << "armed, nothing taken yet";
        list.dragTo({290, 240}, c.to);
        EXPECT_EQ(list.dragStarts, c.dragStarts);
        if (c.dragStarts) {
            // f = (260 - 20) / 440 of the 90 items that do not fit.
            EXPECT_EQ(list.first(), 49);
            EXPECT_EQ(list.firstOffset(), 0);
        } else if (c.to.y > 250) {
            EXPECT_LT(list.first(), 45) << "the list's own drag";
        } else {
            EXPECT_EQ(list.first(), 45) << "the list is left alone";
        }
        list.host.tester.release(c.to);
        if (c.dragStarts)
            EXPECT_TRUE(list.taps.empty()) << "the rows saw nothing of the drag";
    }
}

TEST(OrvelFastScrollerTest, aDownOnTheThumbSnapsToTheNearestWholeItemAndOneInTheMarginMovesTheThumbUnderIt) {
    for (auto [offset, expected] : {std::pair{12, 10}, std::pair{30, 11}}) {
        SCOPED_TRACE(offset);
        ScrollerList list(100);
        list.scrollTo(10, offset);
        const IntRect thumb = list.thumb(dark.textDim);
        list.host.tester.press({314, float(thumb.top + 20)});
        EXPECT_EQ(list.dragStarts, 1);
        EXPECT_EQ(list.first(), expected);
        EXPECT_EQ(list.firstOffset(), 0);
        list.host.tester.release({314, float(thumb.top + 20)});
    }
    ScrollerList list(100);
    list.scrollTo(45);
    ASSERT_EQ(list.thumb(dark.textDim).top, 220);
    list.host.tester.press({314, 217});
    EXPECT_EQ(list.thumb(dark.accent).top, 217) << "the thumb's top under the finger";
    list.dragTo({314, 217}, {314, 300});
    EXPECT_EQ(list.thumb(dark.accent).top, 300);
    list.host.tester.release({314, 300});
}

TEST(OrvelFastScrollerTest, aTapBesideTheGutterReachesTheRow) {
    ScrollerList list(100);
    list.host.tester.press({290, 20});
    list.host.tester.release({290, 20});
    EXPECT_EQ(list.taps[0], 1);
    EXPECT_EQ(list.dragStarts, 0);
}

TEST(OrvelFastScrollerTest, duringADragTheThumbFollowsTheFingerAndAfterItTheList) {
    ScrollerList list(100);
    list.scrollTo(45);
    list.host.tester.press({314, 240});  // 20 px into the thumb
    // A move within one item redraws the thumb and composes nothing.
    const uint64_t recompositions = list.host.tester.recompositionCount();
    list.host.tester.moveTo({314, 241});
    EXPECT_EQ(list.thumb(dark.accent).top, 221);
    EXPECT_EQ(list.host.tester.recompositionCount(), recompositions);
    list.dragTo({314, 241}, {314, 340});
    EXPECT_EQ(list.thumb(dark.accent).top, 320);
    list.host.tester.release({314, 340});
    // (340 - 20) / 440 x 90 = 65.45: item 65, whose own fraction puts the thumb at 65 / 90 x 440.
    EXPECT_EQ(list.first(), 65);
    EXPECT_EQ(list.thumb(dark.textDim).top, 318);
    EXPECT_TRUE(list.thumb(dark.accent).isEmpty());
}

TEST(OrvelFastScrollerTest, theBubbleShowsOnlyForItemsWithALabelAndOnlyDuringTheDrag) {
    ScrollerList list(100, {.label = [](int i) -> std::optional<std::string> {
                          if (i % 2)
                              return std::nullopt;
                          return "#" + std::to_string(i);
                      }});
    auto bubble = [&] {
        std::vector<std::string> shown;
        for (const auto& node : list.host.tester.semanticsTree(ui::semantics::TreeMode::UNMERGED)) {
            if (node.config.text && node.config.text->starts_with("#"))
                shown.push_back(*node.config.text);
        }
        return shown;
    };
    list.host.tester.press({314, 20});
    EXPECT_EQ(bubble(), std::vector<std::string>{"#0"});
    list.host.tester.moveTo({314, 25});  // item 1
    EXPECT_TRUE(bubble().empty());
    list.host.tester.moveTo({314, 29});  // item 2
    EXPECT_EQ(bubble(), std::vector<std::string>{"#2"});
    const IntRect box = list.host.tester.onNodeWithTag("fast-scroller-label").boundsInRoot;
    EXPECT_EQ(box.right, 320 - 12 - 8) << "the gutter and the gap to its left";
    list.host.tester.release({314, 29});
    EXPECT_TRUE(bubble().empty());
}

TEST(OrvelFastScrollerTest, aRestartedGestureEndsTheDrag) {
    ScrollerList list(100, {.label = [](int) -> std::optional<std::string> { return "#"; }});
    list.host.tester.press({314, 20});
    ASSERT_FALSE(list.thumb(dark.accent).isEmpty());
    ASSERT_EQ(list.host.tester.onAllNodesWithTag("fast-scroller-label").size(), 1u);
    list.expanded.setValue(false);
    list.host.tester.waitForIdle();
    EXPECT_TRUE(list.thumb(dark.accent).isEmpty());
    EXPECT_FALSE(list.thumb(dark.textDim).isEmpty());
    EXPECT_TRUE(list.host.tester.onAllNodesWithTag("fast-scroller-label").empty());
    list.host.tester.moveTo({314, 200});
    EXPECT_EQ(list.first(), 0) << "the cancelled drag moves nothing";
    list.host.tester.release({314, 200});
}

TEST(OrvelFastScrollerTest, theBubbleStaysInsideTheBoxAtBothEnds) {
    // Large text makes the bubble taller than the thumb.
    ScrollerList list(100, {.label = [](int) -> std::optional<std::string> { return "M"; }}, {1, 2.f});
    list.host.tester.press({314, 20});
    const IntRect top = list.host.tester.onNodeWithTag("fast-scroller-label").boundsInRoot;
    ASSERT_GT(top.height(), 40);
    EXPECT_EQ(top.top, 0);
    list.dragTo({314, 20}, {314, 470});
    const IntRect bottom = list.host.tester.onNodeWithTag("fast-scroller-label").boundsInRoot;
    EXPECT_EQ(bottom.bottom, 480);
    list.host.tester.release({314, 470});
}

TEST(OrvelFastScrollerTest, theBarAndItsGripsAtDensity2) {
    struct Case {
        ui::unit::Dp gutter;
        IntRect bar;
        IntRect grips;
    };
    for (const Case& c : {Case{DefaultGutterWidth, {300, 0, 316, 80}, {304, 30, 312, 50}},
                          Case{6_dp, {308, 0, 320, 80}, {312, 30, 316, 50}}}) {
        SCOPED_TRACE(c.gutter.value);
        ScrollerList list(100, {.gutterWidth = c.gutter}, {2});
        const IntRect area{280, 0, 320, 100};
        EXPECT_EQ(list.host.inkBox(area, dark.textDim), c.bar);
        EXPECT_EQ(list.host.inkBox(area, dark.surface), c.grips);
        for (int top : {30, 38, 46}) {
            EXPECT_EQ(list.host.pixel(c.grips.left, top), dark.surface);
            EXPECT_EQ(list.host.pixel(c.grips.left, top + 3), dark.surface);
            EXPECT_EQ(list.host.pixel(c.grips.left, top + 4), top == 46 ? dark.textDim : dark.textDim);
            EXPECT_EQ(list.host.pixel(c.grips.left - 1, top), dark.textDim) << "the grips start d in";
        }
    }
}

}  // namespace
}  // namespace orv::design::component
