#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::layout {
namespace {

using namespace unit::literals;
using graphics::Color;
using test::asciiPicture;
using test::ComposeTester;
using test::scaledPicture;

const std::vector<std::pair<Color, char>> LEGEND = {
    {Color::RED, 'r'}, {Color::BLUE, 'b'}, {Color::GREEN, 'g'}, {Color::WHITE, 'w'}, {Color::BLACK, 'k'}};

std::string render(int sizeDp, int density, const std::function<void()>& content) {
    ComposeTester tester({.width = sizeDp * density, .height = sizeDp * density, .density = {density, 1.f}});
    tester.setContent(content);
    return asciiPicture(tester.captureToImage(), LEGEND);
}

TEST(ModifierPixelTest, backgroundAndTwoDpBorderLandOnExactPixelsAtEachDensity) {
    // padding 1 dp, then an 6 dp box with a 2 dp blue border over a red background.
    const std::string expected =
        "........\n"
        ".bbbbbb.\n"
        ".bbbbbb.\n"
        ".bbrrbb.\n"
        ".bbrrbb.\n"
        ".bbbbbb.\n"
        ".bbbbbb.\n"
        "........\n";
    for (int density : {1, 2, 3}) {
        EXPECT_EQ(
            render(8, density,
                   [] { Box(Modifier().padding(1_dp).size(6_dp).border(2_dp, Color::BLUE).background(Color::RED)); }),
            scaledPicture(expected, density))
            << "density " << density;
    }
}

TEST(ModifierPixelTest, modifierOrderDecidesWhatABackgroundCovers) {
    // background before padding covers it; after padding it paints inside only.
    EXPECT_EQ(
        render(4, 1, [] { Box(Modifier().background(Color::GREEN).padding(1_dp).background(Color::RED).size(2_dp)); }),
        "gggg\n"
        "grrg\n"
        "grrg\n"
        "gggg\n");
    EXPECT_EQ(render(4, 2, [] { Box(Modifier().padding(1_dp).background(Color::RED).size(1_dp)); }),
              scaledPicture("....\n"
                            ".r..\n"
                            "....\n"
                            "....\n",
                            2));
}

TEST(ModifierPixelTest, clipCutsNegativelyOffsetChildrenAndZIndexReordersDrawing) {
    EXPECT_EQ(render(5, 1,
                     [] {
                         Box(Modifier().offset(1_dp, 1_dp).size(3_dp).background(Color::WHITE).clip(),
                             [] { Box(Modifier().offset(-1_dp, -1_dp).size(2_dp).background(Color::RED)); });
                     }),
              ".....\n"
              ".rww.\n"
              ".www.\n"
              ".www.\n"
              ".....\n");
    EXPECT_EQ(render(3, 1,
                     [] {
                         Box([] {
                             Box(Modifier().zIndex(1.f).size(2_dp).background(Color::BLUE));
                             Box(Modifier().offset(1_dp, 1_dp).size(2_dp).background(Color::RED));
                         });
                     }),
              "bb.\n"
              "bbr\n"
              ".rr\n");
}

TEST(ModifierPixelTest, rowAndColumnWithSpacingAndWeights) {
    EXPECT_EQ(render(6, 2,
                     [] {
                         Column(Modifier().fillMaxSize(), {.verticalArrangement = Arrangement::spacedBy(1_dp)}, [] {
                             Row(Modifier().fillMaxWidth().height(2_dp),
                                 {.horizontalArrangement = Arrangement::spacedBy(1_dp)}, [] {
                                     Box(Modifier().width(1_dp).fillMaxHeight().background(Color::RED));
                                     Box(Modifier().weight(1.f).fillMaxHeight().background(Color::BLUE));
                                 });
                             Box(Modifier().weight(1.f).fillMaxWidth().background(Color::GREEN));
                         });
                     }),
              scaledPicture("r.bbbb\n"
                            "r.bbbb\n"
                            "......\n"
                            "gggggg\n"
                            "gggggg\n"
                            "gggggg\n",
                            2));
}

TEST(ModifierPixelTest, alphaAndDrawWithContent) {
    ComposeTester tester({.width = 4, .height = 1, .background = Color::WHITE});
    tester.setContent([] {
        Row([] {
            Box(Modifier().alpha(0.5f).size(2_dp, 1_dp).background(Color::BLACK));
            Box(Modifier()
                    .drawWithContent([](ContentDrawScope& s) {
                        s.drawContent();
                        s.drawRect(Color::RED, {1, 0, 2, 1});
                    })
                    .size(2_dp, 1_dp)
                    .background(Color::BLUE));
        });
    });
    EXPECT_EQ(tester.captureToImage().pixel(0, 0), Color(0xFF7F7F7F));
    EXPECT_EQ(asciiPicture(tester.captureToImage(), LEGEND), "??br\n");
}

}  // namespace
}  // namespace orv::ui::layout
