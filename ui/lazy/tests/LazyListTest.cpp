#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/errors/StateError.hpp"
#include "platform/log/ProcessLog.hpp"
#include "testing/RecordingLog.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::lazy {
namespace {

using namespace unit::literals;
using layout::Box;
using layout::Modifier;
using runtime::AnyKey;
using test::ComposeTester;

std::string tagOf(int index) {
    return "row" + std::to_string(index);
}

// `rows` rows of 48 px in a 200 x 1,080 window at density 1; counts how often a row's content is composed.
struct RowList {
    explicit RowList(int rows, LazyListOptions options = {}) : rows(rows), options(std::move(options)) {}
    ComposeTester tester{{.width = 200, .height = 1'080}};
    int rows;
    LazyListOptions options;
    LazyListState state;
    int rowCompositions = 0;
    std::set<int> composedRows;

    void show() {
        options.state = state;
        tester.setContent([this] {
            LazyColumn(Modifier().fillMaxSize(), options, [this](LazyListScope& list) {
                list.items(rows, [this](const LazyItemScope&, int i) {
                    ++rowCompositions;
                    composedRows.insert(i);
                    Box(Modifier().fillMaxWidth().height(48_dp).testTag(tagOf(i)));
                });
            });
        });
        tester.waitForIdle();
    }
    size_t visibleCount() const { return state.layoutInfo()->visibleItemsInfo.size(); }
};

TEST(LazyListTest, aHugeListComposesOnlyItsWindowAndScrollingInsideItOnlyLaysOut) {
    RowList list(100'000);
    list.show();
    EXPECT_EQ(list.visibleCount(), 23u);
    EXPECT_EQ(list.state.layoutInfo()->totalItemsCount, 100'000);
    EXPECT_EQ(list.tester.onAllNodesWithTag(tagOf(22)).size(), 1u);
    EXPECT_TRUE(list.tester.onAllNodesWithTag(tagOf(23)).empty());
    EXPECT_LE(list.rowCompositions, 24) << "only the rows the viewport shows are composed";
    EXPECT_EQ(list.composedRows.size(), 23u) << "rows 0 to 22";
    EXPECT_EQ(list.tester.onNodeWithTag(tagOf(1)).boundsInRoot.top, 48);

    int compositions = list.rowCompositions;
    uint64_t recompositions = list.tester.recompositionCount();
    EXPECT_EQ(list.state.scrollBy(10.f), 10.f);
    list.tester.waitForIdle();
    EXPECT_EQ(list.tester.recompositionCount(), recompositions) << "a scroll inside the window only lays out";
    EXPECT_EQ(list.rowCompositions, compositions);
    EXPECT_EQ(list.tester.onNodeWithTag(tagOf(1)).boundsInRoot.top, 38);
    EXPECT_EQ(list.state.firstVisibleItemScrollOffset(), 10);

    list.state.scrollBy(30.f);
    list.tester.waitForIdle();
    EXPECT_EQ(list.tester.recompositionCount(), recompositions + 1) << "a new row composes once";
    EXPECT_EQ(list.visibleCount(), 24u);
    EXPECT_EQ(list.tester.onAllNodesWithTag(tagOf(23)).size(), 1u);

    list.state.scrollBy(60.f);
    list.tester.waitForIdle();
    EXPECT_EQ(list.state.firstVisibleItemIndex(), 2);
    EXPECT_EQ(list.state.firstVisibleItemScrollOffset(), 4);
}

TEST(LazyListTest, requestsAreClampedToTheStartAndTheEndOfTheContent) {
    struct Case {
        int index;
        int offset;
        int first;
        int firstOffset;
        bool forward;
        bool backward;
    };
    for (Case c : {Case{500, 0, 77, 24, false, true}, Case{-3, 0, 0, 0, true, false}, Case{99, 0, 77, 24, false, true},
                   Case{40, 10, 40, 10, true, true}}) {
        SCOPED_TRACE(c.index);
        RowList list(100);
        list.show();
        list.state.requestScrollToItem(c.index, c.offset);
        list.tester.waitForIdle();
        EXPECT_EQ(list.state.firstVisibleItemIndex(), c.first);
        EXPECT_EQ(list.state.firstVisibleItemScrollOffset(), c.firstOffset);
        EXPECT_EQ(list.state.canScrollForward(), c.forward);
        EXPECT_EQ(list.state.canScrollBackward(), c.backward);
    }
    RowList list(100);
    list.show();
    list.state.scrollToItem(99);
    list.tester.waitForIdle();
    EXPECT_EQ(list.state.firstVisibleItemIndex(), 77);
    EXPECT_EQ(list.state.firstVisibleItemScrollOffset(), 24);
    EXPECT_EQ(list.state.scrollBy(100.f), 0.f) << "nothing is left to scroll at the end";
    EXPECT_EQ(list.tester.onNodeWithTag(tagOf(99)).boundsInRoot.bottom, 1'080);
}

// Rows keyed "k<id>" over a list of ids the test changes.
struct KeyedList {
    ComposeTester tester{{.width = 200, .height = 1'080}};
    runtime::MutableState<std::vector<int>> ids;
    LazyListState state;

    KeyedList() {
        std::vector<int> initial(100);
        for (int i = 0; i < 100; ++i)
            initial[i] = i;
        ids.setValue(initial);
        tester.setContent([this] {
            const std::vector<int>& shown = ids.value();
            LazyColumn(Modifier().fillMaxSize(), {.state = state}, [&](LazyListScope& list) {
                list.items(
                    static_cast<int>(shown.size()),
                    [shown](int i) { return AnyKey::of("k" + std::to_string(shown[i])); }, {},
                    [](const LazyItemScope&, int) { Box(Modifier().fillMaxWidth().height(48_dp)); });
            });
        });
        tester.waitForIdle();
    }
    void insertThreeAtTheStart() {
        std::vector<int> next = ids.peek();
        next.insert(next.begin(), {1'000, 1'001, 1'002});
        ids.setValue(next);
    }
};

TEST(LazyListTest, theFirstVisibleItemFollowsItsKeyUnlessARequestCameInTheSamePass) {
    KeyedList list;
    list.state.requestScrollToItem(40, 10);
    list.tester.waitForIdle();
    list.insertThreeAtTheStart();
    list.tester.waitForIdle();
    EXPECT_EQ(list.state.firstVisibleItemIndex(), 43) << "rows inserted above do not move the view";
    EXPECT_EQ(list.state.firstVisibleItemScrollOffset(), 10);
    EXPECT_EQ(list.state.layoutInfo()->visibleItemsInfo.front().key, AnyKey::of(std::string("k40")));

    KeyedList requested;
    requested.state.requestScrollToItem(40, 10);
    requested.tester.waitForIdle();
    requested.insertThreeAtTheStart();
    requested.state.requestScrollToItem(40, 10);
    requested.tester.waitForIdle();
    EXPECT_EQ(requested.state.firstVisibleItemIndex(), 40);
    EXPECT_EQ(requested.state.firstVisibleItemScrollOffset(), 10);

    // A request drops the deltas before it; one given after it in the same pass scrolls on from where it leads.
    KeyedList both;
    both.state.requestScrollToItem(40, 10);
    both.tester.waitForIdle();
    both.state.scrollBy(500.f);
    both.insertThreeAtTheStart();
    both.state.requestScrollToItem(40, 10);
    both.state.scrollBy(-4.f);
    both.tester.waitForIdle();
    EXPECT_EQ(both.state.firstVisibleItemIndex(), 40);
    EXPECT_EQ(both.state.firstVisibleItemScrollOffset(), 6);
}

TEST(LazyListTest, theLayoutInformationIsANewObjectExactlyWhenAPassChangedIt) {
    ComposeTester tester{{.width = 200, .height = 1'080}};
    LazyListState state;
    runtime::MutableState<int> unrelated(0);
    int readerCompositions = 0;
    tester.setContent([&] {
        (void)unrelated.value();
        layout::Column(Modifier().fillMaxSize(), {}, [&] {
            runtime::group(runtime::Site::current(), [&] {
                ++readerCompositions;
                (void)state.layoutInfo();
            });
            LazyColumn(Modifier().fillMaxWidth().height(500_dp), {.state = state}, [](LazyListScope& list) {
                list.items(50, [](const LazyItemScope&, int) { Box(Modifier().fillMaxWidth().height(48_dp)); });
            });
        });
    });
    tester.waitForIdle();
    EXPECT_LE(readerCompositions, 4) << "a reader in composition settles";
    auto before = state.layoutInfo();
    unrelated.setValue(1);
    tester.waitForIdle();
    EXPECT_EQ(state.layoutInfo(), before) << "an unchanged pass keeps the object";
    state.scrollBy(30.f);
    tester.waitForIdle();
    EXPECT_NE(state.layoutInfo(), before);
    EXPECT_EQ(state.layoutInfo()->visibleItemsInfo.front().offset, -30);
    EXPECT_FALSE(tester.scene().needsFrame());
}

TEST(LazyListTest, paddingSpacingAndParentFractionsPlaceTheItems) {
    ComposeTester tester{{.width = 200, .height = 1'000}};
    LazyListState state;
    tester.setContent([&] {
        LazyColumn(Modifier().fillMaxSize(),
                   {.state = state, .contentPadding = {.top = 8_dp, .bottom = 4_dp}, .spacing = 12_dp},
                   [](LazyListScope& list) {
                       list.item([](const LazyItemScope& item) {
                           Box(Modifier().then(item.fillParentMaxHeight(0.6f)).testTag("tall"));
                       });
                       list.items(10, [](const LazyItemScope&, int i) {
                           Box(Modifier().fillMaxWidth().height(48_dp).testTag(tagOf(i)));
                       });
                   });
    });
    tester.waitForIdle();
    auto info = state.layoutInfo();
    EXPECT_EQ(info->viewportStartOffset, -8);
    EXPECT_EQ(info->viewportEndOffset, 992);
    EXPECT_EQ(info->beforeContentPadding, 8);
    EXPECT_EQ(info->afterContentPadding, 4);
    EXPECT_EQ(info->mainAxisItemSpacing, 12);
    ASSERT_GE(info->visibleItemsInfo.size(), 3u);
    EXPECT_EQ(info->visibleItemsInfo[0].offset, 0);
    EXPECT_EQ(info->visibleItemsInfo[0].size, 600);
    EXPECT_EQ(info->visibleItemsInfo[1].offset, 612);
    EXPECT_EQ(tester.onNodeWithTag("tall").boundsInRoot.top, 8);
    EXPECT_EQ(tester.onNodeWithTag(tagOf(0)).boundsInRoot.top, 620);
    EXPECT_EQ(tester.onNodeWithTag(tagOf(1)).boundsInRoot.top, 680);
}

TEST(LazyListTest, dragsAndFlingsScrollTheListAndAFlingStopsAtTheEnd) {
    RowList list(100);
    list.show();
    auto scrolled = [&] { return list.state.firstVisibleItemIndex() * 48 + list.state.firstVisibleItemScrollOffset(); };
    list.tester.swipe({100.f, 900.f}, {100.f, 500.f}, 400);
    list.tester.advanceTimeBy(4'000);
    int afterFling = scrolled();
    EXPECT_GT(afterFling, 380) << "the drag beyond the slop and the fling after it";
    EXPECT_FALSE(list.state.isScrollInProgress());
    EXPECT_FALSE(list.tester.scene().needsFrame());
    EXPECT_EQ(list.tester.onNodeWithTag(tagOf(list.state.firstVisibleItemIndex())).boundsInRoot.top,
              -list.state.firstVisibleItemScrollOffset());

    list.state.requestScrollToItem(70);
    list.tester.waitForIdle();
    list.tester.swipe({100.f, 900.f}, {100.f, 300.f}, 100);
    list.tester.advanceTimeBy(4'000);
    EXPECT_EQ(list.state.firstVisibleItemIndex(), 77);
    EXPECT_EQ(list.state.firstVisibleItemScrollOffset(), 24);
    EXPECT_FALSE(list.state.canScrollForward());
    EXPECT_FALSE(list.tester.scene().needsFrame());

    // A release at 2,000 px/s glides on 476 px (exponential decay: the velocity over 4.2 per second).
    RowList glide(1'000);
    glide.show();
    auto glided = [&] { return glide.state.firstVisibleItemIndex() * 48 + glide.state.firstVisibleItemScrollOffset(); };
    glide.tester.swipe({100.f, 900.f}, {100.f, 500.f}, 200);
    const int released = glided();
    glide.tester.advanceTimeBy(4'000);
    EXPECT_NEAR(glided() - released, 476, 2);

    RowList locked(100, {.userScrollEnabled = false});
    locked.show();
    locked.tester.swipe({100.f, 900.f}, {100.f, 500.f}, 400);
    locked.tester.advanceTimeBy(1'000);
    EXPECT_EQ(locked.state.firstVisibleItemIndex(), 0);
    EXPECT_EQ(locked.state.firstVisibleItemScrollOffset(), 0);
}

TEST(LazyListTest, aLazyRowLaysItsItemsOutAlongTheWidth) {
    ComposeTester tester{{.width = 320, .height = 100}};
    LazyListState state;
    tester.setContent([&] {
        LazyRow(Modifier().fillMaxSize(), {.state = state}, [](LazyListScope& list) {
            list.items(10, [](const LazyItemScope& item, int i) {
                Box(Modifier().width(80_dp).then(item.fillParentMaxHeight(0.5f)).testTag(tagOf(i)));
            });
        });
    });
    tester.waitForIdle();
    EXPECT_EQ(state.layoutInfo()->visibleItemsInfo.size(), 4u);
    state.scrollBy(100.f);
    tester.waitForIdle();
    EXPECT_EQ(state.firstVisibleItemIndex(), 1);
    EXPECT_EQ(state.firstVisibleItemScrollOffset(), 20);
    auto bounds = tester.onNodeWithTag(tagOf(2)).boundsInRoot;
    EXPECT_EQ(bounds.left, 60);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.height(), 50);
    EXPECT_EQ(state.layoutInfo()->visibleItemsInfo.size(), 5u);
    EXPECT_TRUE(tester.onAllNodesWithTag(tagOf(0)).empty() || tester.onNodeWithTag(tagOf(0)).boundsInRoot.left >= 320)
        << "a row scrolled out is no longer shown";
}

TEST(LazyListTest, itemsAreTheListsChildrenSoZIndexOrdersThemAndTheListClips) {
    constexpr graphics::Color RED = graphics::Color::rgba(255, 0, 0), BLUE = graphics::Color::rgba(0, 0, 255);
    // The first row moved 30 px down by a placing offset, and by an offset read only while drawing (its node stays
    // where it was laid out).
    struct Case {
        const char* name;
        Modifier shift;
        int laidOutTop;
    };
    const Case cases[] = {
        {"offset", Modifier().offset(0_dp, 30_dp), 30},
        {"drawOffset", Modifier().drawOffset([](const unit::Density&) {
             return unit::IntOffset{0, 30};
         }),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeTester tester{{.width = 100, .height = 300, .background = graphics::Color::WHITE}};
        tester.setContent([&] {
            layout::Column(Modifier().fillMaxSize(), {}, [&] {
                LazyColumn(Modifier().fillMaxWidth().height(180_dp), {}, [&](LazyListScope& list) {
                    list.items(10, [&](const LazyItemScope&, int i) {
                        Modifier row = Modifier().fillMaxWidth().height(60_dp);
                        if (i == 0)
                            row = row.then(c.shift).zIndex(1.f);
                        Box(row.testTag(tagOf(i)).background(i % 2 == 0 ? RED : BLUE));
                    });
                });
            });
        });
        tester.waitForIdle();
        const graphics::ImageBitmap& image = tester.captureToImage();
        EXPECT_EQ(image.pixel(50, 29), graphics::Color::WHITE) << "nothing is left where the first row was";
        EXPECT_EQ(image.pixel(50, 70), RED) << "the raised first row covers its neighbour";
        EXPECT_EQ(image.pixel(50, 100), BLUE);
        EXPECT_EQ(image.pixel(50, 170), RED) << "row 2";
        EXPECT_EQ(image.pixel(50, 200), graphics::Color::WHITE) << "the list clips its rows";
        EXPECT_EQ(tester.onNodeWithTag(tagOf(0)).boundsInRoot.top, c.laidOutTop);
    }
}

// Eight keyed rows of 60 px in a 100 x 300 window, the first two red and blue; the key order is state.
struct KeyedRows {
    static constexpr graphics::Color COLOURS[] = {graphics::Color::rgba(255, 0, 0), graphics::Color::rgba(0, 0, 255),
                                                  graphics::Color::rgba(0, 160, 0), graphics::Color::rgba(0, 100, 0),
                                                  graphics::Color::rgba(0, 160, 0), graphics::Color::rgba(0, 100, 0),
                                                  graphics::Color::rgba(0, 160, 0), graphics::Color::rgba(0, 100, 0)};
    ComposeTester tester{{.width = 100, .height = 300, .background = graphics::Color::WHITE}};
    runtime::MutableState<std::vector<int>> order{std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}};
    LazyListState state;

    void show() {
        tester.setContent([this] {
            auto keys = order.value();
            LazyColumn(Modifier().fillMaxSize(), {.state = state}, [keys](LazyListScope& list) {
                list.items(
                    static_cast<int>(keys.size()), [keys](int i) { return AnyKey::of(keys[i]); }, {},
                    [keys](const LazyItemScope& item, int i) {
                        Box(Modifier()
                                .then(item.animateItem())
                                .fillMaxWidth()
                                .height(60_dp)
                                .background(COLOURS[keys[i]])
                                .testTag("key" + std::to_string(keys[i])));
                    });
            });
        });
    }
    // The first pixel row (at x = 50) drawn in the colour of key `key` (red or blue); -1 when none is.
    int topOf(int key) const {
        const graphics::ImageBitmap& image = tester.captureToImage();
        for (int y = 0; y < 300; ++y)
            if (image.pixel(50, y) == COLOURS[key])
                return y;
        return -1;
    }
    // Where a row of key `key` is drawn, from its last pixel row in its colour.
    int drawnAt(int key) const {
        const graphics::ImageBitmap& image = tester.captureToImage();
        for (int y = 299; y >= 0; --y)
            if (image.pixel(50, y) == COLOURS[key])
                return y - 59;
        return -1;
    }
};

TEST(LazyListTest, anItemThatChangedPlacesSpringsThereWhileDrawingAndScrollingAnimatesNothing) {
    KeyedRows rows;
    rows.show();
    EXPECT_EQ(rows.topOf(1), 60);

    // Rows 0 and 1 swap: the new first row is drawn where it was and springs up to 0, the other (drawn above it)
    // springs down; their nodes are at their new places at once.
    rows.order.setValue({1, 0, 2, 3, 4, 5, 6, 7});
    rows.tester.waitForIdle();
    EXPECT_EQ(rows.topOf(1), 60);
    EXPECT_EQ(rows.topOf(0), 0);
    EXPECT_EQ(rows.tester.onNodeWithTag("key1").boundsInRoot.top, 0);
    EXPECT_EQ(rows.tester.onNodeWithTag("key0").boundsInRoot.top, 60);
    rows.tester.advanceFrame();
    EXPECT_EQ(rows.topOf(1), 60) << "the spring's first frame";
    rows.tester.advanceTimeBy(100);
    EXPECT_EQ(rows.topOf(1), 24) << "60 px after 100 ms of a critically damped spring of stiffness 400: 24.4";
    EXPECT_EQ(rows.topOf(0), 36) << "the other row came down as far";
    rows.tester.advanceTimeBy(202);
    EXPECT_LE(rows.topOf(1), 1) << "within a pixel from 302 ms";
    EXPECT_GE(rows.topOf(0), 59);
    rows.tester.advanceTimeBy(32);
    EXPECT_EQ(rows.topOf(1), 0);
    EXPECT_EQ(rows.topOf(0), 60);
    EXPECT_FALSE(rows.tester.scene().needsFrame()) << "a spring at rest asks for no frame";

    // A scroll moves items without changing their indices: nothing springs.
    rows.state.scrollBy(30.f);
    rows.tester.waitForIdle();
    EXPECT_EQ(rows.drawnAt(1), -30);
    EXPECT_EQ(rows.topOf(0), 30);
    EXPECT_FALSE(rows.tester.scene().needsFrame());
}

// Keys 1, 2, 1, 3: the second 1 repeats the first.
TEST(LazyListTest, aDuplicateKeyFailsDebugBuildsAndIsLoggedAndDroppedInReleaseBuilds) {
    ComposeTester tester{{.width = 200, .height = 400}};
    orv::testing::RecordingLog log;
    const platform::log::ScopedProcessLog logged(log);
    auto show = [&] {
        tester.setContent([] {
            LazyColumn(Modifier().fillMaxSize(), {}, [](LazyListScope& list) {
                const std::vector<int> keys{1, 2, 1, 3};
                list.items(
                    4, [keys](int i) { return AnyKey::of(keys[i]); }, {},
                    [](const LazyItemScope&, int i) {
                        Box(Modifier().fillMaxWidth().height(50_dp).testTag(tagOf(i)));
                    });
            });
        });
        tester.waitForIdle();
    };
#ifndef NDEBUG
    try {
        show();
        ADD_FAILURE() << "a duplicate key was accepted";
    } catch (const platform::errors::StateError& e) {
        EXPECT_NE(std::string(e.what()).find("keys must be unique"), std::string::npos) << e.what();
    }
#else
    show();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("keys must be unique"), std::string::npos) << log.lines()[0];
    EXPECT_TRUE(tester.onAllNodesWithTag(tagOf(2)).empty()) << "the repeated item is dropped";
    EXPECT_EQ(tester.onNodeWithTag(tagOf(3)).boundsInRoot.top, 100) << "and takes no space";
#endif
}

TEST(LazyListTest, theHarnessScrollsAListToAnIndexOrAKeyThroughItsSemantics) {
    ComposeTester tester{{.width = 200, .height = 1'080}};
    LazyListState state;
    tester.setContent([&] {
        LazyColumn(Modifier().fillMaxSize().testTag("list"), {.state = state}, [](LazyListScope& list) {
            list.items(
                100, [](int i) { return AnyKey::of("k" + std::to_string(i)); }, {},
                [](const LazyItemScope&, int i) { Box(Modifier().fillMaxWidth().height(48_dp).testTag(tagOf(i))); });
        });
    });
    tester.waitForIdle();
    auto list = [&] { return tester.onNode(semantics::hasTestTag("list")); };

    tester.performScrollToIndex(list(), 40);
    EXPECT_EQ(state.firstVisibleItemIndex(), 40);
    EXPECT_EQ(tester.onNodeWithTag(tagOf(40)).boundsInRoot.top, 0);
    tester.performScrollToKey(list(), AnyKey::of("k12"));
    EXPECT_EQ(state.firstVisibleItemIndex(), 12);
    tester.performScrollToIndex(list(), 99);
    EXPECT_EQ(state.firstVisibleItemIndex(), 77) << "clamped to the end of the content";

    EXPECT_THROW(tester.performScrollToIndex(list(), 100), std::runtime_error);
    EXPECT_THROW(tester.performScrollToKey(list(), AnyKey::of("k100")), std::runtime_error);
    EXPECT_THROW(tester.performScrollToIndex(tester.onNode(semantics::hasTestTag(tagOf(80))), 3), std::runtime_error)
        << "a row is no list";
    EXPECT_EQ(state.firstVisibleItemIndex(), 77) << "a refused scroll moves nothing";
}

// Rows of 30 px with a heart at their right in a 100 px list: Down goes from row to row (and heart to heart),
// scrolling the rows it reaches into view, past the ones composed at first; Up comes back.
TEST(LazyListTest, theArrowsMoveTheFocusFromRowToRowAndScrollEachIntoView) {
    ComposeTester tester{{.width = 200, .height = 100}};
    LazyListState state;
    tester.setContent([&] {
        LazyColumn(Modifier().fillMaxSize(), {.state = state}, [](LazyListScope& list) {
            list.items(20, [](const LazyItemScope&, int i) {
                layout::Row(Modifier().fillMaxWidth().height(30_dp), [&] {
                    Box(Modifier().weight(1.f).fillMaxHeight().testTag(tagOf(i)).then(input::clickable([] {})));
                    Box(Modifier().size(30_dp).testTag("heart" + std::to_string(i)).then(input::clickable([] {})));
                });
            });
        });
    });
    auto focusedTag = [&] {
        auto nodes = tester.onAllNodes(semantics::isFocused());
        return nodes.empty() ? std::string("none") : nodes.front().config.testTag.value_or("?");
    };
    tester.pressKey(input::Key::TAB);
    ASSERT_EQ(focusedTag(), tagOf(0));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(tester.pressKey(input::Key::DOWN));
    EXPECT_EQ(focusedTag(), tagOf(6));
    const auto row = tester.onNodeWithTag(tagOf(6)).boundsInRoot;
    EXPECT_EQ(row.bottom, 85) << "scrolled by the least that shows it and half of it past it";
    EXPECT_EQ(tester.onNodeWithTag(tagOf(7)).boundsInRoot.top, 85) << "the next row shows in part";
    EXPECT_GT(state.firstVisibleItemIndex(), 0);

    tester.pressKey(input::Key::TAB);
    EXPECT_EQ(focusedTag(), "heart6");
    EXPECT_TRUE(tester.pressKey(input::Key::DOWN));
    EXPECT_EQ(focusedTag(), "heart7");
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(tester.pressKey(input::Key::UP));
    EXPECT_EQ(focusedTag(), "heart0");
    EXPECT_EQ(state.firstVisibleItemIndex(), 0);
    EXPECT_FALSE(tester.pressKey(input::Key::UP)) << "nothing above the first row";
}

TEST(LazyListTest, anUnboundedHeightFailsRatherThanComposeEveryRow) {
    ComposeTester tester{{.width = 200, .height = 400}};
    EXPECT_THROW(
        {
            try {
                tester.setContent([] {
                    auto outer = scroll::rememberScrollState();
                    Box(Modifier().fillMaxSize().then(scroll::verticalScroll(outer)), [] {
                        LazyColumn(Modifier(), {}, [](LazyListScope& list) {
                            list.items(10, [](const LazyItemScope&, int) { Box(Modifier().size(10_dp)); });
                        });
                    });
                });
                tester.waitForIdle();
            } catch (const platform::errors::StateError& e) {
                EXPECT_STREQ(e.what(), "A lazy list needs a bounded height");
                throw;
            }
        },
        platform::errors::StateError);
}

TEST(LazyListTest, thePositionSurvivesASaveAndRestore) {
    ComposeTester tester{{.width = 200, .height = 1'080}};
    auto registry = std::make_shared<runtime::SaveableStateRegistry>();
    runtime::MutableState<bool> shown(true);
    std::optional<LazyListState> state;
    tester.setContent([&] {
        runtime::CompositionLocalProvider({runtime::LocalSaveableStateRegistry.provides(registry)}, [&] {
            if (!shown.value())
                return;
            state = rememberLazyListState();
            LazyColumn(Modifier().fillMaxSize(), {.state = state}, [](LazyListScope& list) {
                list.items(100, [](const LazyItemScope&, int i) {
                    Box(Modifier().fillMaxWidth().height(48_dp).testTag(tagOf(i)));
                });
            });
        });
    });
    tester.waitForIdle();
    state->requestScrollToItem(40, 10);
    tester.waitForIdle();
    auto saved = registry->performSave();
    shown.setValue(false);
    tester.waitForIdle();
    state.reset();

    registry = std::make_shared<runtime::SaveableStateRegistry>(saved);
    shown.setValue(true);
    tester.scene().composition().invalidate(runtime::Phase::COMPOSITION);
    tester.waitForIdle();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->firstVisibleItemIndex(), 40);
    EXPECT_EQ(state->firstVisibleItemScrollOffset(), 10);
    EXPECT_EQ(tester.onNodeWithTag(tagOf(40)).boundsInRoot.top, -10);
}

// End and Home on a lazy list of a thousand rows whose far ones were never measured: End reaches the last row, at
// the list's foot, with the focus on it; Home the first.
TEST(LazyListTest, EndAndHomeReachTheListsLastAndFirstRowWithTheFocus) {
    ComposeTester tester({.width = 200, .height = 400, .density = {1}});
    LazyListState state;
    tester.setContent([&] {
        LazyColumn(Modifier().fillMaxSize(), {.state = state}, [](LazyListScope& list) {
            list.items(1'000, [](const LazyItemScope&, int i) {
                Box(Modifier()
                        .fillMaxWidth()
                        .height(i % 3 == 0 ? 30_dp : 50_dp)
                        .testTag("row" + std::to_string(i))
                        .then(input::clickable([] {})));
            });
        });
    });
    const auto focused = [&] {
        const auto nodes = tester.onAllNodes(semantics::isFocused());
        return nodes.empty() ? std::string("none") : nodes.front().config.testTag.value_or("?");
    };
    EXPECT_TRUE(tester.pressKey(input::Key::END));
    EXPECT_EQ(focused(), "row999");
    EXPECT_EQ(tester.onNodeWithTag("row999").boundsInRoot.bottom, 400);
    EXPECT_FALSE(state.canScrollForward());
    EXPECT_TRUE(tester.pressKey(input::Key::HOME));
    EXPECT_EQ(focused(), "row0");
    EXPECT_EQ(state.firstVisibleItemIndex(), 0);
    EXPECT_EQ(state.firstVisibleItemScrollOffset(), 0);
}

}  // namespace
}  // namespace orv::ui::lazy
