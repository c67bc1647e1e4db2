#include "design/component/PixelIcon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/theme/OrveltideTheme.hpp"
#include "ui/graphics/Canvas.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::component {
namespace {

using ui::graphics::Color;
constexpr Color LIT = Color::RED;

int runsOf(const PixelIcon& icon) {
    int runs = 0;
    for (const std::string& row : icon.rows()) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            runs += row[i] == '#' && (i == 0 || row[i - 1] != '#');
        }
    }
    return runs;
}

// The icon drawn into a canvas of `canvasSize`, the rectangle at `topLeft` of `size`, as text ('#' lit).
std::string drawn(const PixelIcon& icon, ui::unit::IntSize canvasSize, ui::input::Offset topLeft,
                  ui::input::Offset size) {
    ui::graphics::Canvas canvas(canvasSize.width, canvasSize.height);
    ui::layout::DrawScope scope(canvas, canvasSize, {});
    drawPixelIcon(scope, icon, LIT, topLeft, size);
    return ui::test::asciiPicture(canvas.image(), {{LIT, '#'}});
}

TEST(PixelIconTest, TheBuiltInIconsHaveTheirSizesPixelsAndRuns) {
    struct Case {
        const PixelIcon& icon;
        int lit;
        int runs;
    };
    const std::vector<Case> cases{
        {PixelIcons::Play(), 60, 10},      {PixelIcons::Pause(), 48, 16},        {PixelIcons::Stop(), 64, 8},
        {PixelIcons::Next(), 56, 14},      {PixelIcons::Previous(), 56, 14},     {PixelIcons::Repeat(), 32, 16},
        {PixelIcons::RepeatOne(), 39, 20}, {PixelIcons::Back(), 20, 10},         {PixelIcons::Note(), 50, 18},
        {PixelIcons::Gear(), 76, 22},      {PixelIcons::Plus(), 36, 10},         {PixelIcons::Minus(), 20, 2},
        {PixelIcons::Heart(), 66, 10},     {PixelIcons::HeartOutline(), 24, 18}, {PixelIcons::Shuffle(), 26, 14},
        {PixelIcons::Search(), 21, 15},    {PixelIcons::Close(), 28, 12},        {PixelIcons::Grid(), 36, 18},
        {PixelIcons::Info(), 49, 29},      {PixelIcons::Gamepad(), 49, 10},      {PixelIcons::Folder(), 62, 14},
        {PixelIcons::Check(), 28, 10},     {PixelIcons::Warning(), 48, 14},      {PixelIcons::More(), 12, 6},
        {PixelIcons::Reorder(), 44, 8},    {PixelIcons::List(), 54, 12},         {PixelIcons::Cursor(), 32, 8},
        {PixelIcons::Speaker(), 50, 24},
    };
    ASSERT_EQ(cases.size(), 28u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PixelIcon& icon = cases[i].icon;
        const int side = &icon == &PixelIcons::Cursor() ? 8 : 12;
        EXPECT_EQ(icon.width(), side) << i;
        EXPECT_EQ(icon.height(), side) << i;
        EXPECT_EQ(runsOf(icon), cases[i].runs) << i;
        const std::string picture =
            drawn(icon, {side, side}, {0.f, 0.f}, {static_cast<float>(side), static_cast<float>(side)});
        EXPECT_EQ(static_cast<int>(std::count(picture.begin(), picture.end(), '#')), cases[i].lit) << i;
    }
    EXPECT_EQ(&PixelIcons::Heart(), &PixelIcons::Heart());
}

TEST(PixelIconTest, PreviousIsNextMirrored) {
    const std::string next = drawn(PixelIcons::Next(), {12, 12}, {0.f, 0.f}, {12.f, 12.f});
    const std::string previous = drawn(PixelIcons::Previous(), {12, 12}, {0.f, 0.f}, {12.f, 12.f});
    for (std::size_t row = 0; row < 12; ++row) {
        const std::string line = next.substr(row * 13, 12);
        EXPECT_EQ(previous.substr(row * 13, 12), std::string(line.rbegin(), line.rend())) << row;
    }
}

TEST(PixelIconTest, PixelsAreWholeAndTheIconCentred) {
    // The icon's top-left pixel is lit at (x0, y0) and spans `pixel` pixels.
    const PixelIcon corner{"#..........#", "", "", "", "", "", "", "", "", "", "", "#..........#"};
    struct Case {
        const PixelIcon& icon;
        ui::input::Offset size;
        int pixel;
        int x0;
        int y0;
    };
    const std::vector<Case> cases{
        {corner, {24.f, 24.f}, 2, 0, 0},
        {corner, {30.f, 20.f}, 1, 9, 4},
        {corner, {25.f, 25.f}, 2, 0, 0},
        {corner, {8.f, 8.f}, 1, -2, -2},
        {PixelIcons::Cursor(), {24.f, 24.f}, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // Drawn at (10, 10) into a roomy canvas, so an overflow past the rectangle shows too.
        ui::graphics::Canvas canvas(60, 60);
        ui::layout::DrawScope scope(canvas, {60, 60}, {});
        drawPixelIcon(scope, c.icon, LIT, {10.f, 10.f}, c.size);
        const int x = 10 + c.x0;
        const int y = 10 + c.y0;
        EXPECT_EQ(canvas.image().pixel(x, y), LIT) << c.size.x;
        EXPECT_EQ(canvas.image().pixel(x + c.pixel - 1, y + c.pixel - 1), LIT) << c.size.x;
        EXPECT_NE(canvas.image().pixel(x - 1, y), LIT) << c.size.x;
        EXPECT_NE(canvas.image().pixel(x + c.pixel, y), LIT) << c.size.x;
        // The far corner of a 12 x 12 icon ends 12 pixels on.
        const int far = x + 12 * c.pixel - 1;
        EXPECT_EQ(canvas.image().pixel(far, y), &c.icon == &corner ? LIT : Color::TRANSPARENT) << c.size.x;
    }
    EXPECT_EQ(drawn(PixelIcon{"#.##"}, {8, 2}, {0.f, 0.f}, {8.f, 2.f}), "##..####\n##..####\n");
    EXPECT_EQ(drawn(PixelIcon{"#.##"}, {8, 2}, {0.5f, 0.9f}, {8.f, 2.f}), "##..####\n##..####\n");
}

TEST(PixelIconTest, AnIconNeedsAPixelOfWidth) {
    for (const std::vector<std::string>& rows : {std::vector<std::string>{}, std::vector<std::string>{"", ""}}) {
        try {
            PixelIcon icon(rows);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "A PixelIcon needs at least one pixel");
        }
    }
    const PixelIcon dots{"...."};
    EXPECT_EQ(drawn(dots, {4, 1}, {0.f, 0.f}, {4.f, 1.f}), "....\n");
    const PixelIcon uneven{"##", "#"};
    EXPECT_EQ(uneven.width(), 2);
    EXPECT_EQ(uneven.height(), 2);
}

TEST(PixelIconTest, TheImageTintsInTheSchemeAndDescribesItselfOnlyWhenAsked) {
    for (const bool dark : {true, false}) {
        ui::test::ComposeTester tester({.width = 24, .height = 48});
        tester.setContent([&] {
            theme::OrveltideTheme(dark, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(), [&] {
                ui::layout::Column([&] {
                    PixelIconImage(PixelIcons::Stop(), std::nullopt);
                    PixelIconImage(PixelIcons::Stop(), "Stop", {.tint = Color::BLUE});
                });
            });
        });
        const Color text = dark ? theme::DarkOrvelColors.text : theme::LightOrvelColors.text;
        EXPECT_EQ(tester.captureToImage().pixel(4, 4), text);
        EXPECT_EQ(tester.captureToImage().pixel(4, 28), Color::BLUE);
        EXPECT_EQ(tester.captureToImage().pixel(0, 0), Color::TRANSPARENT);
        const auto described = tester.onNodeWithContentDescription("Stop");
        EXPECT_EQ(described.config.role, ui::layout::Role::IMAGE);
        int withRole = 0;
        for (const auto& node : tester.semanticsNodes()) {
            withRole += node.config.role.has_value() || node.config.contentDescription.has_value();
        }
        EXPECT_EQ(withRole, 1);
    }
}

}  // namespace
}  // namespace orv::design::component
