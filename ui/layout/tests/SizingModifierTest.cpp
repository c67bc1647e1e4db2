/*
 * Checks how sizing modifiers turn an offered size into a node's final bounds, and how a
 * hand-written layout recognises its children by id. The table test lays out one tagged box per
 * row inside a parent of the offered size, then compares the box's root bounds with the expected
 * rectangle. The second test runs its own measure function, which leaves one marked child for last
 * and gives it the remaining height. The expected numbers count one pixel per dp.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/layout/Box.hpp"
#include "ui/layout/LayoutId.hpp"
#include "ui/layout/RatioSize.hpp"
#include "ui/layout/WrapContent.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::layout {
namespace {

using namespace unit::literals;
using test::ComposeTester;
using unit::Dp;
using unit::IntRect;

// One row of the table: the offered size becomes the parent's size, and the modifier goes on the
// child, so the expected rectangle may reach outside the parent or start at negative coordinates.
struct SizingCase {
    std::string name;
    Dp offeredWidth;
    Dp offeredHeight;
    Modifier modifier;
    IntRect expected;  // the tagged node in the scene
};

TEST(SizingModifierTest, aspectRatioAndWrapContentTable) {
    // The ratio is width over height: at 16/15 a width of 320 gives a height of 300, and a height
    // of 300 gives a width of 320. Centring halves the free space, also when it is negative:
    // content of 12 in a box of 8 starts at (8 - 12) / 2 = -2 and ends at 10, while 6 in 20 runs
    // from 7 to 13.
    const std::vector<SizingCase> cases = {
        {"height first, the full width is the limit", 320_dp, 600_dp, aspectRatio(16.f / 15, true), {0, 0, 320, 300}},
        {"height first, the full height fits", 600_dp, 300_dp, aspectRatio(16.f / 15, true), {0, 0, 320, 300}},
        {"width first takes the width when it fits", 600_dp, 900_dp, aspectRatio(2.f), {0, 0, 600, 300}},
        {"width first falls back to the height", 600_dp, 100_dp, aspectRatio(2.f), {0, 0, 200, 100}},
        {"under a fixed size the ratio is kept inside it",
         100_dp,
         100_dp,
         Modifier().size(40_dp).then(aspectRatio(2.f)),
         {0, 0, 40, 20}},
        {"a size inside follows the ratio",
         100_dp,
         100_dp,
         aspectRatio(2.f).then(Modifier().size(40_dp)),
         {0, 0, 100, 50}},
        {"an unbounded start wrap keeps the wide content at the start",
         8_dp,
         20_dp,
         wrapContentWidth(HorizontalAlignment::START, true).then(Modifier().size(12_dp)),
         {0, 0, 12, 12}},
        {"a bounded wrap narrows the content to the box",
         8_dp,
         20_dp,
         wrapContentWidth(HorizontalAlignment::START).then(Modifier().size(12_dp)),
         {0, 0, 8, 12}},
        {"an unbounded centred wrap overflows both sides",
         8_dp,
         20_dp,
         wrapContentWidth(HorizontalAlignment::CENTER_HORIZONTALLY, true).then(Modifier().size(12_dp)),
         {-2, 0, 10, 12}},
        {"a wrap under a minimum centres the smaller content",
         20_dp,
         20_dp,
         Modifier().size(20_dp).then(wrapContentSize()).size(6_dp),
         {7, 7, 13, 13}},
        {"a height wrap aligns to the bottom",
         20_dp,
         20_dp,
         Modifier().size(20_dp).then(wrapContentHeight(VerticalAlignment::BOTTOM)).size(6_dp),
         {0, 14, 20, 20}},
    };
    for (const auto& c : cases) {
        // A new tester for each row keeps layouts apart, and its 1000 by 1000 scene is larger than
        // any offered size, so the scene itself never limits a case.
        ComposeTester tester({.width = 1000, .height = 1000});
        tester.setContent(
            [&] { Box(Modifier().size(c.offeredWidth, c.offeredHeight), [&] { Box(c.modifier.testTag("sized")); }); });
        EXPECT_EQ(tester.onNodeWithTag("sized").boundsInRoot, c.expected) << c.name;
    }
    // A ratio of zero or below is refused when the modifier is built, before any layout runs.
    EXPECT_THROW(aspectRatio(0.f), std::invalid_argument);
    EXPECT_THROW(aspectRatio(-1.f), std::invalid_argument);
}

// A marker of another type: ids of different types never match.
struct Header {
    bool operator==(const Header&) const = default;
};

TEST(SizingModifierTest, aCustomLayoutFindsTheChildMarkedWithItsLayoutId) {
    // A column that gives the marked child whatever height the others leave.
    ComposeTester tester({.width = 100, .height = 100});
    std::vector<int> foundAt;
    tester.setContent([&] {
        Layout(
            Modifier().size(50_dp, 100_dp),
            [&](MeasureScope& s, std::span<Measurable* const> children, const unit::Constraints& c) {
                // The list outlives a single measure pass, so it is emptied first; otherwise a
                // second pass would add the same index again and the final comparison would fail.
                foundAt.clear();
                int used = 0;
                std::vector<Placeable*> placed(children.size(), nullptr);
                for (size_t i = 0; i < children.size(); ++i) {
                    if (hasLayoutId(*children[i], "fills")) {
                        foundAt.push_back(static_cast<int>(i));
                        // The marked child's slot stays null here and is filled by the loop below,
                        // before placement dereferences every entry.
                        continue;
                    }
                    placed[i] = &children[i]->measure(c.loosen());
                    used += placed[i]->height();
                }
                // This has to follow the first loop, because the remainder is known only once the
                // others are measured: 100 - (10 + 20) = 70. The fixed constraints force that
                // height on a child that has no size of its own.
                for (int i : foundAt)
                    placed[i] = &children[i]->measure(unit::Constraints::fixed(c.maxWidth, c.maxHeight - used));
                return s.layout(c.maxWidth, c.maxHeight, [&](PlacementScope& at) {
                    int y = 0;
                    for (Placeable* p : placed) {
                        at.place(*p, 0, y);
                        y += p->height();
                    }
                });
            },
            [] {
                Box(Modifier().then(layoutId(Header{})).size(50_dp, 10_dp));
                Box(Modifier().then(layoutId("fills")).testTag("fills"));
                Box(Modifier().then(layoutId(std::string("other"))).size(50_dp, 20_dp));
            });
    });
    EXPECT_EQ(foundAt, std::vector<int>{1});
    // Placement keeps the child order, not the measuring order: the first box ends at 10, so the
    // marked one spans 10 to 80 and the last takes 80 to 100.
    EXPECT_EQ(tester.onNodeWithTag("fills").boundsInRoot, (IntRect{0, 10, 50, 80}));
}

}  // namespace
}  // namespace orv::ui::layout
