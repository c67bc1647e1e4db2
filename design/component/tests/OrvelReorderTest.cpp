#include "design/component/OrvelReorder.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::component {
namespace {

using namespace ui::unit::literals;
using ui::input::Offset;
using ui::layout::Modifier;
using ui::runtime::AnyKey;
using ui::runtime::MutableState;
using ui::unit::IntRect;
using Moves = std::vector<std::pair<int, int>>;

constexpr int ROW = 60;
constexpr float STRIP_X = 300.f;  // inside the 80 px strip of a 320 px wide list
constexpr float LIST_X = 200.f;

ui::graphics::Color colorOf(int row) {
    return ui::graphics::Color::rgba(static_cast<uint8_t>(10 + row), 100, 200);
}

// A 320 x `height` px list at density 1 of `count` clickable 60 px rows, each painted in its own colour and keyed by
// its number, reordered by drag through an 80 px strip. The owner keeps the order, moves rows in it on onMove
// (unless `applyMoves` is cleared) and draws the dragged row shifted as the state tells, above its neighbours.
struct ReorderList {
    explicit ReorderList(int count, int rowHeight = ROW)
        : tester({.width = 320, .height = 480, .density = {1}}), rowHeight(rowHeight) {
        std::vector<int> rows(static_cast<std::size_t>(count));
        std::iota(rows.begin(), rows.end(), 0);
        order.setValue(rows);
        tester.setContent([this] {
            const OrvelReorderState state = rememberOrvelReorderState(
                list,
                [this](int from, int to) {
                    moves.emplace_back(from, to);
                    if (!applyMoves)
                        return;
                    std::vector<int> next = order.peek();
                    const int row = next[static_cast<std::size_t>(from)];
                    next.erase(next.begin() + from);
                    next.insert(next.begin() + to, row);
                    order.setValue(next);
                },
                [this](const AnyKey& key) { drops.push_back(key); });
            reorder = state;
            const Modifier modifier = Modifier().fillMaxSize();
            const std::vector<int> shown = order.value();
            ui::lazy::LazyColumn(
                handles.value() ? orvelReorderHandles(modifier, state, 80_dp) : modifier, {.state = list},
                [&](ui::lazy::LazyListScope& scope) {
                    scope.items(
                        static_cast<int>(shown.size()),
                        [shown](int i) { return AnyKey::of(shown[static_cast<std::size_t>(i)]); }, {},
                        [this, shown, state](const ui::lazy::LazyItemScope&, int i) {
                            const int row = shown[static_cast<std::size_t>(i)];
                            const bool dragged = state.draggingKey() == AnyKey::of(row);
                            auto shift = [state, row](ui::layout::ContentDrawScope& draw) {
                                int dy = 0;
                                if (state.draggingKey() == AnyKey::of(row)) {
                                    const auto moving = state.movingItem();
                                    dy = static_cast<int>(static_cast<float>(state.startOffset()) + state.dragOffset() -
                                                          static_cast<float>(moving ? moving->offset : 0));
                                }
                                draw.canvas().save();
                                draw.canvas().translate(0, dy);
                                draw.drawContent();
                                draw.canvas().restore();
                            };
                            ui::layout::Box(Modifier()
                                                .zIndex(dragged ? 1.f : 0.f)
                                                .drawWithContent(shift)
                                                .fillMaxWidth()
                                                .height(ui::unit::Dp{static_cast<float>(this->rowHeight)})
                                                .background(colorOf(row))
                                                .then(ui::input::clickable([this, row] { ++taps[row]; })));
                        });
                });
        });
    }

    // Moves the pressed pointer in 10 px steps (the last one shorter).
    void dragTo(Offset from, Offset to) {
        const float distance = std::abs(to.y - from.y);
        const int steps = static_cast<int>(std::ceil(distance / 10.f));
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            tester.moveTo({from.x, from.y + (to.y - from.y) * t});
        }
    }
    // The rows the row `row` is drawn over, in the list's column clear of the strip.
    IntRect drawn(int row) const {
        const auto& image = tester.captureToImage();
        int top = INT_MAX;
        int bottom = INT_MIN;
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(100, y) == colorOf(row)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
        return top == INT_MAX ? IntRect{} : IntRect{100, top, 101, bottom};
    }
    int scrolled() const { return list.firstVisibleItemIndex() * ROW + list.firstVisibleItemScrollOffset(); }
    int indexOf(int row) const {
        const auto& rows = order.peek();
        return static_cast<int>(std::find(rows.begin(), rows.end(), row) - rows.begin());
    }

    ui::test::ComposeTester tester;
    int rowHeight;
    ui::lazy::LazyListState list;
    MutableState<std::vector<int>> order;
    // Clearing it removes the drag handling from the list.
    MutableState<bool> handles{true};
    bool applyMoves = true;
    std::optional<OrvelReorderState> reorder;
    Moves moves;
    std::vector<AnyKey> drops;
    std::map<int, int> taps;
};

TEST(OrvelReorderTest, aPressBesideTheStripIsTheListsAndOneInTheStripTakesTheRowOnTheDown) {
    {
        ReorderList rows(100);
        rows.tester.press({LIST_X, 150});
        rows.dragTo({LIST_X, 150}, {LIST_X, 50});
        rows.tester.release({LIST_X, 50});
        EXPECT_EQ(rows.scrolled(), 92) << "the list scrolled under the pointer, less the touch slop";
        EXPECT_TRUE(rows.tester.hapticFeedback().performed().empty());
        EXPECT_TRUE(rows.drops.empty());
    }
    ReorderList rows(100);
    rows.tester.press({STRIP_X, 90});
    EXPECT_EQ(rows.reorder->draggingKey(), AnyKey::of(1)) << "no delay, no movement threshold";
    EXPECT_EQ(rows.reorder->startOffset(), 60);
    EXPECT_EQ(rows.tester.hapticFeedback().performed(),
              std::vector<ui::input::HapticFeedbackType>{ui::input::HapticFeedbackType::LONG_PRESS})
        << "the pick's feedback on the down";
    rows.dragTo({STRIP_X, 90}, {STRIP_X, 20});
    rows.tester.release({STRIP_X, 20});
    EXPECT_EQ(rows.scrolled(), 0) << "the list saw nothing of the drag";
    EXPECT_TRUE(rows.taps.empty()) << "nor did the rows";
    EXPECT_EQ(rows.order.peek()[0], 1);
}

TEST(OrvelReorderTest, aPressInTheStripBelowTheLastRowStartsNothing) {
    ReorderList rows(3);
    rows.tester.press({STRIP_X, 300});
    EXPECT_EQ(rows.reorder->draggingKey(), std::nullopt);
    rows.dragTo({STRIP_X, 300}, {STRIP_X, 30});
    rows.tester.release({STRIP_X, 30});
    EXPECT_TRUE(rows.moves.empty());
    EXPECT_TRUE(rows.drops.empty());
    EXPECT_TRUE(rows.tester.hapticFeedback().performed().empty());
}

// Row 1 (60..120) moved in one step: it takes the place of the row its centre reaches, which a row's lower half
// reaches after 30 px down and its upper neighbour after 31 px up (the neighbour's end is not in it).
TEST(OrvelReorderTest, theRowChangesPlaceOnceItsCentreIsInsideAnotherRow) {
    for (auto [dy, expected] : {std::pair{29.f, Moves{}}, std::pair{30.f, Moves{{1, 2}}}, std::pair{-30.f, Moves{}},
                                std::pair{-31.f, Moves{{1, 0}}}}) {
        SCOPED_TRACE(dy);
        ReorderList rows(10);
        rows.tester.press({STRIP_X, 90});
        rows.tester.moveTo({STRIP_X, 90 + dy});
        EXPECT_EQ(rows.moves, expected);
        rows.tester.release({STRIP_X, 90 + dy});
    }
}

TEST(OrvelReorderTest, afterAMoveTheNextWaitsForTheListToLayOutAgain) {
    ReorderList rows(10);
    rows.applyMoves = false;
    rows.tester.press({STRIP_X, 90});
    rows.dragTo({STRIP_X, 90}, {STRIP_X, 140});
    EXPECT_EQ(rows.moves, (Moves{{1, 2}})) << "the layout is the one of the first move";
    rows.list.scrollBy(1.f);
    rows.tester.waitForIdle();
    rows.tester.moveTo({STRIP_X, 141});
    EXPECT_EQ(rows.moves, (Moves{{1, 2}, {1, 2}})) << "a new layout";
    rows.tester.release({STRIP_X, 141});
}

TEST(OrvelReorderTest, oneLongMoveTakesThePlaceOfTheFarRowInOneCall) {
    ReorderList rows(10);
    rows.tester.press({STRIP_X, 90});
    rows.tester.moveTo({STRIP_X, 260});
    EXPECT_EQ(rows.moves, (Moves{{1, 4}}));
    rows.tester.release({STRIP_X, 260});
    EXPECT_EQ(rows.order.peek(), (std::vector<int>{0, 2, 3, 4, 1, 5, 6, 7, 8, 9}));
}

TEST(OrvelReorderTest, heldBelowTheViewportTheRowStaysAtItsEndAndTheListScrollsUnderItToTheEnd) {
    ReorderList rows(20);
    rows.tester.press({STRIP_X, 150});
    rows.dragTo({STRIP_X, 150}, {STRIP_X, 2000});
    EXPECT_EQ(rows.reorder->startOffset() + rows.reorder->dragOffset(), 450.f) << "the centre at the viewport's end";
    EXPECT_EQ(rows.drawn(2), (IntRect{100, 450, 101, 480}));
    int frames = 0;
    while (rows.scrolled() < 720 && frames < 100) {
        const int before = rows.scrolled();
        rows.tester.advanceFrame();
        ++frames;
        const int scrolled = rows.scrolled();
        // 14 dp a frame (a pixel of it may come a frame late where the first visible row changes).
        EXPECT_NEAR(scrolled - before, std::min(14, 720 - before), 1) << "frame " << frames;
        // It took the place of the last row the layout before showed under its centre (the viewport's end).
        EXPECT_EQ(rows.indexOf(2), std::min((before + 479) / ROW, 19)) << "frame " << frames;
        EXPECT_EQ(rows.drawn(2), (IntRect{100, 450, 101, 480})) << "the row stays under the pointer";
    }
    rows.tester.advanceFrame();
    rows.tester.advanceFrame();
    EXPECT_EQ(rows.scrolled(), 720) << "the list's end";
    EXPECT_EQ(rows.indexOf(2), 19);
    for (std::size_t i = 1; i < rows.moves.size(); ++i)
        EXPECT_EQ(rows.moves[i].first, rows.moves[i - 1].second) << "one row followed from place to place";
    rows.tester.release({STRIP_X, 2000});
    EXPECT_EQ(rows.drops.size(), 1u);
}

// (The harness also runs frames while it waits for the scene to settle, so only the end of a scroll is exact.)
TEST(OrvelReorderTest, heldInTheTopZoneTheListScrollsBackUnlessItIsAtItsTop) {
    for (int start : {0, 5}) {
        SCOPED_TRACE(start);
        ReorderList rows(20);
        rows.list.requestScrollToItem(start);
        rows.tester.waitForIdle();
        rows.tester.press({STRIP_X, 90});
        rows.tester.moveTo({STRIP_X, -200});
        for (int frame = 0; frame < 30; ++frame)
            rows.tester.advanceFrame();
        EXPECT_EQ(rows.scrolled(), 0);
        EXPECT_EQ(rows.drawn(start + 1), (IntRect{100, 0, 101, 30})) << "the centre at the viewport's start";
        EXPECT_EQ(rows.indexOf(start + 1), 0);
        rows.tester.release({STRIP_X, -200});
    }
}

// Moving the first visible row, or another row into its place, keeps the first visible index and offset (the list
// would otherwise follow the first row's key to its new place). The list at its top, and 20 px into row 5 of rows
// tall enough to keep the dragged row out of the top zone.
TEST(OrvelReorderTest, aMoveInvolvingTheFirstVisibleRowKeepsTheListsPosition) {
    struct Case {
        int rowHeight;
        std::pair<int, int> scrolledTo;
        float from;
        float dy;
        std::pair<int, int> move;
    };
    for (const Case& c : {Case{60, {0, 0}, 30.f, 30.f, {0, 1}}, Case{60, {0, 0}, 90.f, -31.f, {1, 0}},
                          Case{200, {5, 20}, 280.f, -101.f, {6, 5}}}) {
        SCOPED_TRACE(c.from);
        ReorderList rows(20, c.rowHeight);
        rows.list.requestScrollToItem(c.scrolledTo.first, c.scrolledTo.second);
        rows.tester.waitForIdle();
        rows.tester.press({STRIP_X, c.from});
        rows.tester.moveTo({STRIP_X, c.from + c.dy});
        EXPECT_EQ(rows.moves, Moves{c.move});
        EXPECT_EQ(rows.list.firstVisibleItemIndex(), c.scrolledTo.first);
        EXPECT_EQ(rows.list.firstVisibleItemScrollOffset(), c.scrolledTo.second);
        rows.tester.release({STRIP_X, c.from + c.dy});
    }
}

TEST(OrvelReorderTest, theReleaseDropsOnceAndResetsTheState) {
    ReorderList rows(10);
    rows.tester.press({STRIP_X, 90});
    rows.dragTo({STRIP_X, 90}, {STRIP_X, 160});
    rows.tester.release({STRIP_X, 160});
    EXPECT_EQ(rows.drops, std::vector<AnyKey>{AnyKey::of(1)});
    EXPECT_EQ(rows.reorder->draggingKey(), std::nullopt);
    EXPECT_EQ(rows.reorder->dragOffset(), 0.f);
    EXPECT_EQ(rows.reorder->movingItem(), std::nullopt);
    rows.reorder->drop();
    EXPECT_EQ(rows.drops.size(), 1u);
    EXPECT_TRUE(rows.taps.empty());
}

TEST(OrvelReorderTest, removingTheHandlesDuringADragStillDrops) {
    ReorderList rows(10);
    rows.tester.press({STRIP_X, 90});
    rows.dragTo({STRIP_X, 90}, {STRIP_X, 130});
    rows.handles.setValue(false);
    rows.tester.waitForIdle();
    EXPECT_EQ(rows.drops, std::vector<AnyKey>{AnyKey::of(1)});
    EXPECT_EQ(rows.reorder->draggingKey(), std::nullopt);
    rows.tester.release({STRIP_X, 130});
    EXPECT_EQ(rows.drops.size(), 1u);
}

TEST(OrvelReorderTest, theDraggedRowIsDrawnUnderThePointerAboveItsNeighboursWithoutComposing) {
    ReorderList rows(10);
    rows.tester.press({STRIP_X, 90});
    const uint64_t recompositions = rows.tester.recompositionCount();
    rows.tester.moveTo({STRIP_X, 105});
    EXPECT_EQ(rows.tester.recompositionCount(), recompositions) << "following the pointer only redraws";
    EXPECT_EQ(rows.drawn(1), (IntRect{100, 75, 101, 135}));
    EXPECT_EQ(rows.drawn(2), (IntRect{100, 135, 101, 180})) << "covered where the dragged row lies";
    rows.tester.moveTo({STRIP_X, 120});
    // Row 2 made way (now at 60..120); row 1 is laid out at 120 and drawn 30 px higher.
    EXPECT_EQ(rows.drawn(2), (IntRect{100, 60, 101, 90}));
    EXPECT_EQ(rows.drawn(1), (IntRect{100, 90, 101, 150}));
    EXPECT_EQ(rows.drawn(3), (IntRect{100, 180, 101, 240}));
    rows.tester.release({STRIP_X, 120});
    for (auto [row, top] : {std::pair{0, 0}, std::pair{2, 60}, std::pair{1, 120}, std::pair{3, 180}})
        EXPECT_EQ(rows.drawn(row), (IntRect{100, top, 101, top + ROW})) << row;
}

}  // namespace
}  // namespace orv::design::component
