#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/Box.hpp"

namespace orv::design::component {
namespace {

using testing::ComponentHost;
using theme::OrvelFrameStyle;
using ui::graphics::Color;
using ui::layout::Box;
using ui::layout::Modifier;
using ui::unit::Dp;
using ui::unit::IntRect;

const Color DARK_BORDER = theme::DarkOrvelColors.border;
const Color DARK_SURFACE = theme::DarkOrvelColors.surface;

OrvelFrameStyle plainStyle(float width, bool innerLine = false) {
    return OrvelFrameStyle("test", Dp{width}, 0, Dp{12}, innerLine, std::nullopt, false);
}

const OrvelFrameStyle& builtIn(const std::string& name) {
    for (const auto& style : OrvelFrameStyle::builtIn()) {
        if (style.name == name)
            return style;
    }
    throw std::runtime_error("no style " + name);
}

TEST(WindowTest, titlePlatesRiseHalfTheirHeightAboveTheFrameBand) {
    // A label line of 18 dp.
    EXPECT_EQ(titlePlate(plainStyle(2), Dp{18}, Dp{2}), (TitlePlate{Dp{22}, Dp{10}, Dp{10}, false}));
    EXPECT_EQ(titlePlate(plainStyle(6, true), Dp{18}, Dp{18}), (TitlePlate{Dp{34}, Dp{8}, Dp{8}, false}));
    auto framed = OrvelFrameStyle("framed", Dp{2}, 0, Dp{12}, false, builtIn("Soul").paint, true);
    EXPECT_EQ(titlePlate(framed, Dp{18}, Dp{8}), (TitlePlate{Dp{34}, Dp{13}, Dp{13}, true}));
}

// A 200 x 120 dp window at density 1 with a content box tagged "content".
struct WindowHost : ComponentHost {
    explicit WindowHost(OrvelWindowOptions options) : ComponentHost({.width = 240, .height = 160, .density = {1}}) {
        setContent([options] {
            OrvelWindow(Modifier().size(Dp{200}, Dp{120}).testTag("window"), options,
                        [] { Box(Modifier().fillMaxSize().testTag("content")); });
        });
    }
    IntRect bounds(const std::string& tag) const { return tester.onNodeWithTag(tag).boundsInRoot; }
};

TEST(WindowTest, withoutATitleTheFrameStartsAtTheTop) {
    WindowHost host({.style = OrvelFrameStyle::Classic()});
    EXPECT_EQ(host.bounds("window"), (IntRect{0, 0, 200, 120}));
    // Classic's 3 px line, then its 12 dp padding.
    EXPECT_EQ(host.bounds("content"), (IntRect{15, 15, 185, 105}));
    EXPECT_EQ(host.pixel(100, 0), DARK_BORDER);
    EXPECT_EQ(host.pixel(100, 3), DARK_SURFACE);
}

TEST(WindowTest, aTitlePlateSitsOnTheFrameBandAndTheContentClearsIt) {
    WindowHost host({.title = "Hello", .style = plainStyle(2)});
    // Plate 22 dp high, lifted 10: the frame's top edge 10 below the window's top, the content 22 + 12 down.
    EXPECT_EQ(host.pixel(5, 9).alpha(), 0);
    EXPECT_EQ(host.pixel(5, 10), DARK_BORDER);
    EXPECT_EQ(host.bounds("content").top, 34);
    IntRect title = host.tester.onNodeWithText("Hello").boundsInRoot;
    EXPECT_EQ(title.height(), 18);
    EXPECT_EQ(title.top + title.bottom, 22) << "centred on the plate, 11 down";
    // The plate covers the frame's top line beside the title, within its 10 dp paddings.
    EXPECT_EQ(host.pixel(title.left - 5, 10), DARK_SURFACE);
    EXPECT_EQ(host.pixel(title.left - 11, 10), DARK_BORDER);

    // A framed title carries the window's frame: Mana (3) at density 1 draws a 10 px band, so the plate is
    // 18 + 20 high and lifted 14.
    const OrvelFrameStyle& mana = builtIn("Mana (3)");
    WindowHost framed({.title = "Hello", .style = mana});
    EXPECT_EQ(framed.bounds("content").top, 38 + 12);
    IntRect framedTitle = framed.tester.onNodeWithText("Hello").boundsInRoot;
    EXPECT_EQ(framedTitle.top + framedTitle.bottom, 38);
    EXPECT_EQ(framed.pixel(100, 0), mana.paint->rings[0]) << "the plate's own outer ring";
}

TEST(WindowTest, anEmptyTitleStillHasItsPlateAndALongOneStaysOneLine) {
    WindowHost empty({.title = "", .style = plainStyle(2)});
    // The plate is its two 10 dp paddings wide, centred over the frame's top line.
    EXPECT_EQ(empty.pixel(90, 10), DARK_SURFACE);
    EXPECT_EQ(empty.pixel(109, 10), DARK_SURFACE);
    EXPECT_EQ(empty.pixel(89, 10), DARK_BORDER);
    EXPECT_EQ(empty.pixel(110, 10), DARK_BORDER);

    const std::string longTitle(80, 'W');
    WindowHost wide({.title = longTitle, .style = plainStyle(2)});
    IntRect title = wide.tester.onNodeWithText(longTitle).boundsInRoot;
    EXPECT_EQ(title.height(), 18);
    EXPECT_GE(title.left, 2 + 10);
    EXPECT_LE(title.right, 200 - 2 - 10);
    // The frame's side lines stay visible beside the plate.
    EXPECT_EQ(wide.pixel(0, 11), DARK_BORDER);
    EXPECT_EQ(wide.pixel(199, 11), DARK_BORDER);
}

TEST(WindowTest, aPaintedWindowGivesItsContentThePaintsColoursButNotTheAppScheme) {
    const OrvelFrameStyle& ogre = builtIn("Ogre (Blue)");
    const theme::FramePaint& paint = *ogre.paint;
    ComponentHost host({.width = 240, .height = 160, .density = {1}});
    std::optional<theme::OrvelColors> inside, scheme;
    host.setContent([&] {
        OrvelWindow(Modifier().size(Dp{200}, Dp{120}), {.style = ogre}, [&] {
            inside = theme::OrvelTheme::colors();
            scheme = theme::OrvelTheme::scheme();
            OrvelPanel(Modifier().size(Dp{40}, Dp{30}).testTag("panel"), std::nullopt, [] {});
            OrvelFrameSample(OrvelFrameStyle::Classic(), Modifier().testTag("sample"));
        });
    });
    EXPECT_EQ(inside, paintedWindowColors(paint, theme::DarkOrvelColors));
    EXPECT_EQ(inside->surface, paint.fillTop);
    EXPECT_EQ(inside->text, paint.text);
    EXPECT_EQ(scheme, theme::DarkOrvelColors);

    IntRect panel = host.tester.onNodeWithTag("panel").boundsInRoot;
    EXPECT_EQ(host.pixel(panel.left, panel.top + 15), paint.textDim);
    EXPECT_EQ(host.pixel(panel.left + 20, panel.top + 15), paint.fillTop);
    IntRect sample = host.tester.onNodeWithTag("sample").boundsInRoot;
    EXPECT_EQ(sample.width(), 48);
    EXPECT_EQ(sample.height(), 32);
    EXPECT_EQ(host.pixel(sample.left + 24, sample.top), theme::DarkOrvelColors.border);
    EXPECT_EQ(host.pixel(sample.left + 24, sample.top + 16), theme::DarkOrvelColors.surface);
}

TEST(WindowTest, aScreenFillsItsAreaWithTheBackgroundAndAPanelKeepsItsOneLine) {
    ComponentHost host({.width = 100, .height = 80, .density = {1}});
    host.setContent(
        [] {
            OrvelScreen(Modifier(), {Dp{4}, Dp{4}, Dp{4}, Dp{4}}, [] {
                OrvelPanel(Modifier().size(Dp{30}, Dp{20}), std::nullopt,
                           [] { Box(Modifier().fillMaxSize().testTag("inside")); });
            });
        },
        false);
    EXPECT_EQ(host.pixel(0, 0), theme::LightOrvelColors.background);
    EXPECT_EQ(host.pixel(99, 79), theme::LightOrvelColors.background);
    EXPECT_EQ(host.pixel(4, 14), theme::LightOrvelColors.textDim);
    EXPECT_EQ(host.pixel(5, 14), theme::LightOrvelColors.surface);
    // One line of 1 dp and 8 dp of padding.
    EXPECT_EQ(host.tester.onNodeWithTag("inside").boundsInRoot, (IntRect{13, 13, 25, 15}));
}

}  // namespace
}  // namespace orv::design::component
