#include "ui/lazy/UniformRows.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::lazy {
namespace {

using namespace unit::literals;
using graphics::Color;
using layout::Box;
using layout::Modifier;
using test::ComposeTester;

constexpr int WIDTH = 200;
constexpr int HEIGHT = 600;
constexpr int HEADER = 100;
constexpr int ROW = 30;
constexpr int FOOTER = 50;

std::string tagOf(int index) {
    return "row" + std::to_string(index);
}

Color colourOf(int index) {
    return index % 2 == 0 ? Color::rgba(200, 40, 40) : Color::rgba(40, 40, 200);
}

// A page that scrolls: a 100 px header, `rows` rows of 30 px (each clickable, coloured by its parity, 40 px where
// `tall` says) and a 50 px footer, in a 200 x 600 window at density 1. Records the rows each composition ran.
struct Page {
    explicit Page(int rows, int rowsAround = 4) : rows(rows), rowsAround(rowsAround) {}
    ComposeTester tester{{.width = WIDTH, .height = HEIGHT, .density = {1}, .background = Color::BLACK}};
    runtime::MutableState<int> rows;
    int rowsAround;
    std::set<int> tall;
    scroll::ScrollState scroll;
    std::set<int> composed;
    std::vector<int> clicked;

    void show() {
        tester.setContent([this] {
            layout::Column(Modifier().fillMaxSize().then(scroll::verticalScroll(scroll)), {}, [this] {
                Box(Modifier().fillMaxWidth().height(unit::Dp{float(HEADER)}));
                UniformRows(Modifier().fillMaxWidth(), rows.value(), {},
                            [this](int i) {
                                composed.insert(i);
                                Box(Modifier()
                                        .fillMaxWidth()
                                        .height(unit::Dp{float(tall.contains(i) ? 40 : ROW)})
                                        .background(colourOf(i))
                                        .testTag(tagOf(i))
                                        .then(input::clickable([this, i] { clicked.push_back(i); })));
                            },
                            {.rowsAround = rowsAround});
                Box(Modifier().fillMaxWidth().height(unit::Dp{float(FOOTER)}).testTag("footer"));
            });
        });
    }
    // The rows the last composition left in the tree.
    std::set<int> inTree() const {
        std::set<int> found;
        for (const auto& node : tester.semanticsNodes()) {
            const auto& tag = node.config.testTag;
            if (tag && tag->rfind("row", 0) == 0)
                found.insert(std::stoi(tag->substr(3)));
        }
        return found;
    }
    int top(int row) const { return tester.onNodeWithTag(tagOf(row)).boundsInRoot.top; }
    void scrollTo(int value) {
        scroll.scrollTo(value);
        tester.waitForIdle();
    }
};

std::set<int> range(int first, int end) {
    std::set<int> rows;
    for (int i = first; i < end; ++i)
        rows.insert(i);
    return rows;
}

TEST(UniformRowsTest, onlyTheRowsInTheWindowAndAroundItAreComposedAndTheExtentIsThatOfEveryRow) {
    Page page(10'000);
    page.show();
    // Rows 0 to 16 show under the header (500 px), and 4 more below.
    EXPECT_EQ(page.inTree(), range(0, 21));
    EXPECT_EQ(page.composed, range(0, 21)) << "no row beyond the window was ever composed";
    EXPECT_EQ(page.scroll.maxValue(), HEADER + 10'000 * ROW + FOOTER - HEIGHT);
    EXPECT_EQ(page.top(3), HEADER + 3 * ROW);

    page.scrollTo(page.scroll.maxValue());
    EXPECT_EQ(page.tester.onNodeWithTag("footer").boundsInRoot.top, HEIGHT - FOOTER);
    EXPECT_EQ(page.top(9'999), HEIGHT - FOOTER - ROW);
    EXPECT_EQ(page.inTree(), range(10'000 - 19 - 4, 10'000)) << "rows 9,981 to 9,999 show";
    EXPECT_EQ(page.composed.size(), 21u + 23u);
}

TEST(UniformRowsTest, aScrollWithinTheComposedRowsComposesNothingAndOneBeyondThemShowsTheRowsRight) {
    Page page(10'000);
    page.show();
    const uint64_t compositions = page.tester.recompositionCount();
    page.scrollTo(60);
    EXPECT_EQ(page.tester.recompositionCount(), compositions) << "rows 0 to 18 show, all composed";
    EXPECT_EQ(page.top(0), HEADER - 60);

    // Row 5,000 at the window's top, drawn in its place with its own colour.
    page.scrollTo(HEADER + 5'000 * ROW);
    EXPECT_EQ(page.top(5'000), 0);
    EXPECT_EQ(page.top(4'999), -ROW);
    EXPECT_EQ(page.inTree(), range(4'996, 5'024));
    const auto& image = page.tester.captureToImage();
    for (int row = 5'000; row < 5'020; ++row)
        EXPECT_EQ(image.pixel(WIDTH / 2, (row - 5'000) * ROW + ROW / 2), colourOf(row)) << "row " << row;

    page.tester.performClick(page.tester.onNode(semantics::hasTestTag(tagOf(5'003))));
    EXPECT_EQ(page.clicked, std::vector<int>{5'003});

    // Back at the top, the rows far below leave.
    page.scrollTo(0);
    EXPECT_EQ(page.inTree(), range(0, 21));
}

TEST(UniformRowsTest, everyRowTakesTheHeightOfTheTallestComposed) {
    Page page(1'000);
    page.tall = {2};
    page.show();
    EXPECT_EQ(page.top(3), HEADER + 3 * 40);
    EXPECT_EQ(page.scroll.maxValue(), HEADER + 1'000 * 40 + FOOTER - HEIGHT);
}

TEST(UniformRowsTest, fewerRowsShortenThePageAndAWindowPastTheirEndComposesTheLastOnes) {
    Page page(10'000);
    page.show();
    page.scrollTo(page.scroll.maxValue());
    page.rows.setValue(100);
    page.tester.waitForIdle();
    EXPECT_EQ(page.scroll.maxValue(), HEADER + 100 * ROW + FOOTER - HEIGHT);
    EXPECT_EQ(page.scroll.value(), page.scroll.maxValue());
    EXPECT_EQ(page.top(99), HEIGHT - FOOTER - ROW);
    EXPECT_EQ(page.inTree(), range(100 - 19 - 4, 100));

    page.rows.setValue(0);
    page.tester.waitForIdle();
    EXPECT_TRUE(page.inTree().empty());
    EXPECT_EQ(page.tester.onNodeWithTag("footer").boundsInRoot.top, HEADER);
}

TEST(UniformRowsTest, aTallerWindowComposesTheRowsItShowsInTheSameFrame) {
    Page page(1'000, 0);
    page.show();
    EXPECT_EQ(page.inTree(), range(0, 17));
    page.tester.scene().resize(WIDTH, 2 * HEIGHT);
    page.tester.waitForIdle();
    EXPECT_EQ(page.inTree(), range(0, 37));
}

TEST(UniformRowsTest, tabReachesTheRowsPastTheWindowAndScrollsEachIntoView) {
    Page page(10'000, 0);
    page.show();
    for (int presses = 0; presses < 40; ++presses)
        page.tester.pressKey(input::Key::TAB);
    const auto focused = page.tester.focusManager().focused();
    ASSERT_NE(focused, nullptr);
    const unit::IntRect at = focused->boundsInRoot();
    EXPECT_EQ(at.top, page.top(39)) << "the fortieth row has the focus";
    EXPECT_GE(at.top, 0);
    EXPECT_LE(at.bottom, HEIGHT);
    EXPECT_FALSE(page.inTree().contains(0)) << "the rows scrolled away left";
}

// The page keys on a page of rows, nothing focused at first: Page Down moves the page by its height less an eighth
// and the focus to the first row that came into view, Page Up to the first row wholly in view, End and Ctrl+End to
// the foot and the last row (composed only then), Home to the top and the first; Page Down at the foot focuses the
// last row shown.
TEST(UniformRowsTest, thePageKeysMoveThePageAndTheFocusFollowsIntoWhatComesIntoView) {
    Page page(1'000);
    page.show();
    const int pageStep = HEIGHT - HEIGHT / 8;
    const auto focused = [&] {
        const auto nodes = page.tester.onAllNodes(semantics::isFocused());
        return nodes.empty() ? std::string("none") : nodes.front().config.testTag.value_or("?");
    };
    struct Press {
        input::Key key;
        bool ctrl;
        int scroll;  // -1: the foot
        int row;     // the focused one
    };
    // Row i lies at 100 + 30 i - scroll; what came into view lies below the last foot (600 - the step).
    const std::vector<Press> presses = {
        {input::Key::PAGE_DOWN, false, pageStep, 17},
        {input::Key::PAGE_DOWN, false, 2 * pageStep, 35},
        {input::Key::PAGE_UP, false, pageStep, 15},
        {input::Key::END, false, -1, 999},
        {input::Key::PAGE_DOWN, false, -1, 999},
        {input::Key::HOME, false, 0, 0},
        {input::Key::END, true, -1, 999},
        {input::Key::HOME, true, 0, 0},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(std::string(p.key == input::Key::PAGE_DOWN ? "Page Down"
                                 : p.key == input::Key::PAGE_UP ? "Page Up"
                                 : p.key == input::Key::END     ? "End"
                                                                : "Home") +
                     (p.ctrl ? " with Ctrl" : "") + " to row " + std::to_string(p.row));
        EXPECT_TRUE(page.tester.pressKey(p.key, {.ctrl = p.ctrl}));
        EXPECT_EQ(page.scroll.value(), p.scroll < 0 ? page.scroll.maxValue() : p.scroll);
        EXPECT_EQ(focused(), tagOf(p.row));
    }
    EXPECT_TRUE(page.clicked.empty());
}

}  // namespace
}  // namespace orv::ui::lazy
