/*
 * Checks the rules and the data of frame styles: which paints, corner steps and corner grids are
 * refused and with which message, what the built-in list holds and in what order, and which style
 * a composition gets with no theme around it. The refusal checks start from a valid PaintArgs, let
 * a case spoil it, and turn the thrown exception into text through messageOf. The other checks
 * find built-in styles by position or by name, so adding or moving a style means changing several
 * of them together.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "design/theme/OrvelFrameStyle.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::theme {
namespace {

using ui::graphics::Color;
using ui::unit::Dp;

const Color C(0xFF112233);

// Arguments for one FramePaint, preset to values that pass the checks, so a case sets just the
// fields it wants to break. The per-ring lists start absent, which also leaves their length rules
// out of play.
struct PaintArgs {
    std::vector<Color> rings{C, C, C};
    std::optional<std::vector<int>> ringCorners{};
    std::optional<std::vector<int>> ringCornerSizes{};
    std::optional<std::vector<std::optional<Color>>> ringShades{};
    int fillCorners = 0;
    int bands = 1;

    FramePaint build() const {
        return FramePaint(rings, ringCorners, ringCornerSizes, ringShades, std::nullopt, C, C, std::nullopt,
                          std::nullopt, fillCorners, bands, C, C, C, C);
    }
};

// Gives the text of the std::invalid_argument that make throws, or an empty string when it returns
// normally, so one comparison covers refusal and acceptance alike. Other exception types pass
// through and fail the test.
std::string messageOf(const std::function<void()>& make) {
    try {
        make();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

// The cases that break two rules pin down which is checked first: empty rings and a bad corner
// size are both reported ahead of bands 0.
TEST(FrameStyleTest, brokenRulesFailWithTheFirstRuleInOrder) {
    const struct {
        const char* what;
        std::function<void(PaintArgs&)> change;
        const char* message;
    } cases[] = {
        {"empty rings before bands 0", [](PaintArgs& a) { a.rings.clear(), a.bands = 0; },
         "a painted frame needs a border"},
        {"two corners for three rings",
         [](PaintArgs& a) {
             a.ringCorners = std::vector<int>{0, 1};
         },
         "one corner per ring"},
        {"corner steps 4",
         [](PaintArgs& a) {
             // The largest step count allowed is 3, so 4 is one past the end; the next case tries
             // one below the start.
             a.ringCorners = std::vector<int>{0, 4, 1};
         },
         "corner steps out of range"},
        {"corner steps -1",
         [](PaintArgs& a) {
             a.ringCorners = std::vector<int>{-1, 0, 1};
         },
         "corner steps out of range"},
        {"two sizes",
         [](PaintArgs& a) {
             a.ringCornerSizes = std::vector<int>{1, 2};
         },
         "one corner size per ring"},
        {"size 0",
         [](PaintArgs& a) {
             // Corner sizes run from 1 to 3, unlike corner steps, which may be 0.
             a.ringCornerSizes = std::vector<int>{1, 0, 3};
         },
         "corner size out of range"},
        {"size 4",
         [](PaintArgs& a) {
             a.ringCornerSizes = std::vector<int>{4, 1, 1};
         },
         "corner size out of range"},
        {"two shades",
         [](PaintArgs& a) {
             a.ringShades = std::vector<std::optional<Color>>{C, std::nullopt};
         },
         "one shade per ring"},
        {"fill corners 4", [](PaintArgs& a) { a.fillCorners = 4; }, "corner steps out of range"},
        {"bands 0", [](PaintArgs& a) { a.bands = 0; }, "bands must be at least 1"},
        {"bands 0 after a bad size",
         [](PaintArgs& a) {
             a.bands = 0, a.ringCornerSizes = std::vector<int>{0, 1, 1};
         },
         "corner size out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the damage done by one does not reach the next.
        PaintArgs args;
        c.change(args);
        EXPECT_EQ(messageOf([&] { args.build(); }), c.message);
    }
    // Values on the edges that must still pass: steps 0 and 3, sizes 1 and 3, fill corners 3, and
    // rings without a shade. A check that refuses too much would show here.
    PaintArgs fine;
    fine.ringCorners = std::vector<int>{0, 3, 2};
    fine.ringCornerSizes = std::vector<int>{1, 2, 3};
    fine.ringShades = std::vector<std::optional<Color>>{std::nullopt, C, std::nullopt};
    fine.fillCorners = 3;
    EXPECT_EQ(messageOf([&] { fine.build(); }), "");

    for (int steps : {-1, 4})
        EXPECT_EQ(messageOf([&] { OrvelFrameStyle("x", Dp{1}, steps, Dp{1}, false, std::nullopt, false); }),
                  "cornerSteps must be in 0..3");
    for (int steps : {0, 3})
        EXPECT_EQ(messageOf([&] { OrvelFrameStyle("x", Dp{1}, steps, Dp{1}, false, std::nullopt, false); }), "");

    // One message covers rows of unequal length, no rows, and a single row of width zero: a corner
    // needs at least one row and one column.
    for (const auto& rows : std::vector<std::vector<std::string>>{{"ab", "abc"}, {}, {""}})
        EXPECT_EQ(messageOf([&] { FrameCorner(rows, {}); }), "rows of one length");
    EXPECT_EQ(messageOf([&] { FrameCorner({"ab", "cd"}, {}); }), "");
}

TEST(FrameStyleTest, nineteenBuiltInStylesInOrderWithTheirThickness) {
    const auto& styles = OrvelFrameStyle::builtIn();
    const std::vector<std::pair<const char*, float>> expected{
        {"Classic", 3},      {"Rounded", 3},          {"Ornate", 6},        {"Minimal", 1},     {"Fantasy (IV)", 6},
        {"Fantasy (VI)", 6}, {"Phantasia", 12},       {"Breath (II)", 10},  {"Mana (3)", 7.5f}, {"Terra", 6},
        {"Soul", 8},         {"Phantasy (IV)", 7.5f}, {"Lagoon", 7.5f},     {"Chrys", 8},       {"Olympus", 4},
        {"Avatar", 8},       {"Ogre (Blue)", 7.5f},   {"Ogre (Red)", 7.5f}, {"Ocean", 6}};
    // Stops the test on a mismatch, because the loop below indexes expected by the size of styles.
    ASSERT_EQ(styles.size(), expected.size());
    std::set<std::string> names;
    for (size_t i = 0; i < styles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(styles[i].name, expected[i].first);
        EXPECT_FLOAT_EQ(styles[i].thickness().value, expected[i].second);
        names.insert(styles[i].name);
    }
    EXPECT_EQ(names.size(), 19u);
    // Compares addresses: Classic() has to hand out the list's own first element, not an equal
    // copy.
    EXPECT_EQ(&OrvelFrameStyle::Classic(), &styles[0]);
}

TEST(FrameStyleTest, onlyTheNamedStylesCarryEachSpecialFeature) {
    // Comparing the whole set of names catches a style that lost a feature as well as one that
    // gained it.
    const auto namesWhere = [](const std::function<bool(const OrvelFrameStyle&)>& has) {
        std::set<std::string> names;
        for (const auto& style : OrvelFrameStyle::builtIn())
            if (has(style))
                names.insert(style.name);
        return names;
    };
    using Names = std::set<std::string>;
    EXPECT_EQ(namesWhere([](const auto& s) { return s.innerLine; }), Names{"Ornate"});
    EXPECT_EQ(namesWhere([](const auto& s) { return s.paint && !s.framedTitle; }), Names{"Avatar"});
    EXPECT_EQ(namesWhere([](const auto& s) { return !s.paint && s.framedTitle; }), Names{});
    // The paint is optional, so it is tested before a field behind it is read.
    EXPECT_EQ(namesWhere([](const auto& s) { return s.paint && s.paint->fillPeriod; }), Names{"Terra"});
    EXPECT_EQ(namesWhere([](const auto& s) { return s.paint && s.paint->fillMiddle; }),
              (Names{"Breath (II)", "Terra"}));
    EXPECT_EQ(namesWhere([](const auto& s) { return s.paint && s.paint->ringShades; }),
              (Names{"Olympus", "Ogre (Blue)", "Ogre (Red)"}));
    EXPECT_EQ(namesWhere([](const auto& s) { return s.paint && s.paint->ringCornerSizes; }), Names{"Chrys"});
    EXPECT_EQ(namesWhere([](const auto& s) { return s.paint && s.paint->corner; }),
              (Names{"Avatar", "Ogre (Blue)", "Ogre (Red)", "Ocean"}));
}

TEST(FrameStyleTest, theOgresDifferOnlyInNameFillInnermostRingItsShadeAndDimText) {
    const auto& styles = OrvelFrameStyle::builtIn();
    const OrvelFrameStyle& blue = styles[16];
    // A copy, because the fields that may differ are overwritten with the blue ones below.
    // Whole-value equality then proves that nothing else differs, and a new difference between the
    // two makes it fail.
    OrvelFrameStyle red = styles[17];
    ASSERT_EQ(blue.name, "Ogre (Blue)");
    ASSERT_NE(red, blue);
    EXPECT_EQ(red.paint->rings.back(), Color(0xFF3D0C0B));
    EXPECT_EQ(blue.paint->rings.back(), Color(0xFF11114B));
    red.name = blue.name;
    red.paint->rings.back() = blue.paint->rings.back();
    red.paint->ringShades->back() = blue.paint->ringShades->back();
    red.paint->fillTop = blue.paint->fillTop;
    red.paint->fillBottom = blue.paint->fillBottom;
    red.paint->textDim = blue.paint->textDim;
    EXPECT_EQ(red, blue);
    EXPECT_EQ(blue.paint->ringShades->back(), Color(0xFF202085));
    EXPECT_EQ(blue.paint->fillTop, Color(0xFF202085));
}

TEST(FrameStyleTest, theLocalIsClassicWithoutATheme) {
    ui::test::ComposeTester tester;
    std::optional<OrvelFrameStyle> seen;
    tester.setContent([&] { seen = LocalOrvelFrameStyle.current(); });
    EXPECT_EQ(seen, OrvelFrameStyle::Classic());
}

}  // namespace
}  // namespace orv::design::theme
