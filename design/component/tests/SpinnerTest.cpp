#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "design/component/OrvelSpinner.hpp"
#include "design/theme/OrvelColors.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/semantics/GroupsAndProgress.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::component {
namespace {

using namespace ui::unit::literals;
using theme::DarkOrvelColors;
using ui::layout::Modifier;
using ui::test::asciiPicture;
using ui::test::ComposeTester;
using ui::test::scaledPicture;

// The ring at step 0, one character a cell: 'a' lit (accent), 'd' dim, '.' outside the ring.
const std::string STEP_ZERO =
    ".....aaaddd.....\n"
    "...aaaaaddddd...\n"
    "..aaaa....dddd..\n"
    ".aaa........ddd.\n"
    ".aa..........dd.\n"
    "aaa..........ddd\n"
    "aa............dd\n"
    "aa............dd\n"
    "dd............dd\n"
    "dd............dd\n"
    "ddd..........ddd\n"
    ".dd..........dd.\n"
    ".ddd........ddd.\n"
    "..dddd....dddd..\n"
    "...dddddddddd...\n"
    ".....dddddd.....\n";

const std::vector<std::pair<ui::graphics::Color, char>> LEGEND = {{DarkOrvelColors.accent, 'a'},
                                                                  {DarkOrvelColors.textDim, 'd'}};

std::vector<std::string> rowsOf(const std::string& picture) {
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t end; (end = picture.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(picture.substr(start, end - start));
    return rows;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const auto& row : rows)
        out += row + '\n';
    return out;
}

// A square picture turned a quarter clockwise.
std::string turnedClockwise(const std::string& picture) {
    auto rows = rowsOf(picture);
    const size_t n = rows.size();
    std::vector<std::string> out(n, std::string(n, '.'));
    for (size_t y = 0; y < n; ++y)
        for (size_t x = 0; x < n; ++x)
            out[x][n - 1 - y] = rows[y][x];
    return joined(out);
}

// The picture inside a canvas of w x h: `left` and `top` blank columns and rows before it (negative: cut off),
// blanks after it up to the canvas's size.
std::string placed(const std::string& picture, int left, int top, int w, int h) {
    auto rows = rowsOf(picture);
    std::vector<std::string> out(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int py = y - top, px = x - left;
            if (py >= 0 && py < static_cast<int>(rows.size()) && px >= 0 && px < static_cast<int>(rows[0].size()))
                out[static_cast<size_t>(y)][static_cast<size_t>(x)] =
                    rows[static_cast<size_t>(py)][static_cast<size_t>(px)];
        }
    return joined(out);
}

// A 16 px spinner at density 1 in the top-left corner of its tester: one pixel a cell.
struct OnePixelSpinner {
    explicit OnePixelSpinner(int64_t frameIntervalMs = 16)
        : tester({.width = 16, .height = 16, .frameIntervalMs = frameIntervalMs}) {
        tester.setContent([] { OrvelSpinner(std::nullopt, {}, 16_dp); });
        tester.advanceFrame();  // the first frame starts the clock
    }
    std::string picture() const { return asciiPicture(tester.captureToImage(), LEGEND); }
    ComposeTester tester;
};

TEST(SpinnerTest, theRingIsTheNinetySixCellsOfTheRowTableInRowOrder) {
    const auto& ring = spinnerRing();
    ASSERT_EQ(ring.size(), 96u);
    std::string picture(16 * 17, '.');
    for (int row = 0; row < 16; ++row)
        picture[static_cast<size_t>(row * 17 + 16)] = '\n';
    for (const RingCell& cell : ring) {
        EXPECT_GE(cell.phase, 0.f);
        EXPECT_LT(cell.phase, 1.f);
        picture[static_cast<size_t>(cell.row * 17 + cell.column)] = cell.phase > 0.75f ? 'a' : 'd';
    }
    EXPECT_EQ(picture, STEP_ZERO);
    EXPECT_TRUE(std::is_sorted(ring.begin(), ring.end(), [](const RingCell& a, const RingCell& b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    }));
    EXPECT_EQ(&spinnerRing(), &ring);
}

TEST(SpinnerTest, stepZeroLightsNineToTwelveAndEachStepTurnsASixteenthClockwise) {
    OnePixelSpinner spinner(SPINNER_STEP_MS);  // one frame a step
    EXPECT_EQ(spinner.picture(), STEP_ZERO);
    std::map<int, std::string> pictures;
    for (int step = 1; step <= 16; ++step) {
        spinner.tester.advanceFrame();
        pictures[step % 16] = spinner.picture();
        EXPECT_EQ(std::count(pictures[step % 16].begin(), pictures[step % 16].end(), 'a'), 24) << step;
    }
    EXPECT_EQ(pictures[0], STEP_ZERO);  // wrapped after step 15
    EXPECT_EQ(pictures[4], turnedClockwise(STEP_ZERO));
    EXPECT_EQ(pictures[8], turnedClockwise(pictures[4]));
    EXPECT_EQ(pictures[12], turnedClockwise(pictures[8]));
    EXPECT_EQ(pictures[5], turnedClockwise(pictures[1]));
    EXPECT_NE(pictures[1], STEP_ZERO);
    EXPECT_NE(pictures[1], pictures[2]);
}

TEST(SpinnerTest, theStepFollowsTheClockOneStepAfterEachWaitAndAFrame) {
    OnePixelSpinner spinner;  // the clock starts at the first frame, S
    const std::string first = spinner.picture();
    spinner.tester.advanceTimeBy(48);  // S + 48: the 62 ms wait is not over
    EXPECT_EQ(spinner.picture(), first);
    spinner.tester.advanceFrame();  // S + 64: the first frame after the wait
    EXPECT_NE(spinner.picture(), first);
    // With 16 ms frames a step comes every 64 ms, each the clock's own: S + 960 is step 15 (960 / 62), and
    // S + 1024 is 1024 / 62 = 16, a whole turn.
    spinner.tester.advanceTimeBy(960 - 64);
    EXPECT_NE(spinner.picture(), first);
    spinner.tester.advanceTimeBy(64);
    EXPECT_EQ(spinner.picture(), first);

    // Frames 200 ms apart: each shows the step the clock has reached, 3 and then 6 (not 1 and 2).
    OnePixelSpinner late(200);
    OnePixelSpinner reference(SPINNER_STEP_MS);
    std::map<int, std::string> steps;
    for (int step = 1; step <= 6; ++step) {
        reference.tester.advanceFrame();
        steps[step] = reference.picture();
    }
    late.tester.advanceFrame();
    EXPECT_EQ(late.picture(), steps[3]);
    late.tester.advanceFrame();
    EXPECT_EQ(late.picture(), steps[6]);
}

TEST(SpinnerTest, aStepRedrawsWithoutRecomposingAndAboutSixteenFramesASecondAreDrawn) {
    ComposeTester tester({.width = 100, .height = 100});
    ui::runtime::MutableState<bool> shown(true);
    tester.setContent([&] {
        if (shown.value())
            OrvelSpinner("Loading");
    });
    tester.advanceFrame();
    const uint64_t recompositions = tester.recompositionCount();
    const uint64_t draws = tester.drawCount();
    tester.advanceTimeBy(1024);  // 16 steps of a 62 ms wait and the 16 ms frame after it
    EXPECT_EQ(tester.recompositionCount(), recompositions);
    EXPECT_EQ(tester.drawCount() - draws, 16u);
    EXPECT_EQ(tester.scene().lastDamage(), (ui::unit::IntRect{0, 0, 48, 48}));

    shown.setValue(false);
    tester.waitForIdle();
    tester.advanceFrame();
    const uint64_t idle = tester.drawCount();
    tester.advanceTimeBy(1000);
    EXPECT_EQ(tester.drawCount(), idle);
    EXPECT_FALSE(tester.scene().needsFrame());
}

TEST(SpinnerTest, cellsAreASixteenthOfTheShorterSideCentredWithTheOddPixelAfter) {
    struct Case {
        ui::unit::Dp width, height;
        int density;
        int cell, left, top;
    };
    const std::vector<Case> cases = {
        {48_dp, 48_dp, 3, 9, 0, 0},    // 144 px: filled exactly
        {48_dp, 48_dp, 2, 6, 0, 0},    // 96 px
        {21_dp, 21_dp, 1, 1, 2, 2},    // 5 px spare: 2 before, 3 after
        {40_dp, 33_dp, 1, 2, 4, 0},    // not square: the shorter side decides
        {11_dp, 11_dp, 1, 1, -3, -3},  // under 16 px: 1 px cells reaching past both edges
        {10_dp, 10_dp, 1, 1, -3, -3},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(c.width.value) * c.density;
        const int h = static_cast<int>(c.height.value) * c.density;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ComposeTester tester({.width = w, .height = h, .density = {c.density, 1.f}});
        tester.setContent([&] { OrvelSpinner(std::nullopt, Modifier().size(c.width, c.height)); });
        EXPECT_EQ(asciiPicture(tester.captureToImage(), LEGEND),
                  placed(scaledPicture(STEP_ZERO, c.cell), c.left, c.top, w, h));
    }
}

TEST(SpinnerTest, theLabelIsOnlyReadOutAndTheProgressIsIndeterminateEitherWay) {
    ComposeTester tester({.width = 100, .height = 100});
    tester.setContent([] { OrvelSpinner("Loading songs"); });
    auto node = tester.onNode(ui::semantics::hasIndeterminateProgress());
    EXPECT_EQ(node.config.contentDescription, "Loading songs");
    EXPECT_TRUE(tester.onAllNodesWithText("Loading songs", ui::test::TextMatch::SUBSTRING).empty());

    ComposeTester unlabelled({.width = 100, .height = 100});
    unlabelled.setContent([] { OrvelSpinner(std::nullopt); });
    EXPECT_EQ(unlabelled.onNode(ui::semantics::hasIndeterminateProgress()).config.contentDescription, std::nullopt);
}

TEST(SpinnerTest, aNewSizeKeepsTheStep) {
    ComposeTester tester({.width = 32, .height = 32, .frameIntervalMs = SPINNER_STEP_MS});
    ui::runtime::MutableState<ui::unit::Dp> size(16_dp);
    tester.setContent([&] { OrvelSpinner(std::nullopt, {}, size.value()); });
    tester.advanceFrame();
    for (int i = 0; i < 4; ++i)
        tester.advanceFrame();
    const std::string quarter = asciiPicture(tester.captureToImage(), LEGEND, {0, 0, 16, 16});
    EXPECT_EQ(quarter, turnedClockwise(STEP_ZERO));
    size.setValue(32_dp);
    tester.waitForIdle();
    EXPECT_EQ(asciiPicture(tester.captureToImage(), LEGEND), scaledPicture(quarter, 2));
}

TEST(SpinnerTest, loadingCentresADefaultSpinnerInALargeArea) {
    ComposeTester tester({.width = 400, .height = 300, .density = {2, 1.f}});
    tester.setContent([] { OrvelLoading("Loading"); });
    auto node = tester.onNode(ui::semantics::hasIndeterminateProgress());
    EXPECT_EQ(node.boundsInRoot, (ui::unit::IntRect{152, 102, 248, 198}));
    EXPECT_EQ(node.config.contentDescription, "Loading");
}

}  // namespace
}  // namespace orv::design::component
