/*
 * Checks frames by the pixels they produce. A framed box is composed at a given size and density,
 * captured, and compared with pictures typed by hand, with runs of colour down a column, or with
 * points computed from the style. The pictures are written in frame units and enlarged to pixels,
 * so one character stands for a whole block. Overlaps cannot be seen in a capture, so one test
 * inspects the rectangles from `frameRects` directly, and the last one measures the content inset
 * through layout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design/theme/OrvelFrame.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/graphics/ColorLerp.hpp"
#include "ui/layout/Box.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::theme {
namespace {

using ui::graphics::Color;
using ui::layout::Box;
using ui::layout::IntrinsicSize;
using ui::layout::Modifier;
using ui::test::asciiPicture;
using ui::test::ComposeTester;
using ui::test::scaledPicture;
using ui::unit::Density;
using ui::unit::Dp;
using ui::unit::IntRect;
using namespace ui::unit::literals;

using Legend = std::vector<std::pair<Color, char>>;

// The caller's two colours, which an unpainted style draws with. In the pictures a '.' is a cell
// that the frame leaves empty.
const Color BG(0xFF203040);
const Color LINE(0xFFE0D0C0);
const Legend PLAIN = {{BG, 'b'}, {LINE, 'l'}};
const Legend MARKS = {{Color::RED, 'r'}, {Color::GREEN, 'g'}, {Color::BLUE, 'u'}, {Color::WHITE, 'w'}};

Color rgb(uint32_t value) {
    return Color(0xFF000000u | value);
}

// An element of the whole w x h px scene framed by orvelFrame, with a content box inside it tagged "content".
struct Framed {
    ComposeTester tester;

    Framed(const OrvelFrameStyle& style, int w, int h, int density, Dp borderWidth, Color background = BG,
           Color border = LINE)
        : tester({.width = w, .height = h, .density = {density, 1.f}}) {
        // Everything is captured by value: `style` is a reference parameter, and the content must
        // not depend on anything that ends with the constructor call.
        tester.setContent([style, background, border, borderWidth] {
            Box(orvelFrame(Modifier().fillMaxSize(), style, background, border, borderWidth),
                [] { Box(Modifier().fillMaxSize().testTag("content")); });
        });
    }
    // Each call captures the whole scene again, so keep loops over it short or take one image and
    // read that.
    Color at(int x, int y) const { return tester.captureToImage().pixel(x, y); }
    // The tagged box fills whatever room the frame leaves, so its bounds show the inset on each
    // side.
    IntRect content() const { return tester.onNodeWithTag("content").boundsInRoot; }

    // Compares the capture with a picture drawn by hand; a mismatch saves the capture as <name>.png.
    void expectPicture(const Legend& legend, const std::string& expected, const std::string& name) const {
        // Compared as text, so a failure prints both pictures one above the other. The file is
        // written only after a mismatch.
        std::string actual = asciiPicture(tester.captureToImage(), legend);
        if (actual == expected)
            return;
        std::filesystem::path saved = std::filesystem::path(::testing::TempDir()) / ("frame-" + name + ".png");
        platform::files::PosixFileSystem().write(saved, tester.capturePng());
        ADD_FAILURE() << name << " (capture saved as " << saved.string() << ")\nexpected:\n"
                      << expected << "actual:\n"
                      << actual;
    }
};

OrvelFrameStyle plain(int cornerSteps, bool innerLine, float width) {
    // Without a paint the frame takes the background and border colours of its caller.
    return OrvelFrameStyle("plain", Dp{width}, cornerSteps, Dp{0}, innerLine, std::nullopt, false);
}

// A painted style of one red ring on a green fill unless told otherwise.
struct Paint {
    std::vector<Color> rings{Color::RED};
    // For each ring, from the outermost inwards: how many steps its corners have, how many units
    // each step measures, and a second colour for its left and bottom sides. Each list needs an
    // entry for every ring.
    std::optional<std::vector<int>> ringCorners{};
    std::optional<std::vector<int>> ringCornerSizes{};
    std::optional<std::vector<std::optional<Color>>> ringShades{};
    std::optional<FrameCorner> corner{};
    Color top = Color::GREEN;
    Color bottom = Color::GREEN;
    std::optional<Color> middle{};
    // The height after which the gradient starts again. Without it, or when it is less than a
    // unit, one gradient spans the whole fill.
    std::optional<Dp> period{};
    // Steps cut out of the fill's corners, where the ring colour shows instead. With 2, the first
    // row of the fill loses two units at each end and the second row one.
    int fillCorners = 0;
    // The number of flat colours the gradient is split into; a single band is all `top`, whatever
    // `bottom` says.
    int bands = 1;

    OrvelFrameStyle style(float width, int cornerSteps = 0) const {
        return OrvelFrameStyle(
            "painted", Dp{width}, cornerSteps, Dp{0}, false,
            FramePaint(rings, ringCorners, ringCornerSizes, ringShades, corner, top, bottom, middle, period,
                       fillCorners, bands, Color::WHITE, Color::WHITE, Color::WHITE, Color::BLACK),
            false);
    }
};

// A frame on a w x h px element at density 1, drawn by hand in units: each character is unit x unit pixels.
struct PictureCase {
    const char* name;
    OrvelFrameStyle style;
    int w, h;
    const char* units;
};

void expectPictures(const Legend& legend, const std::vector<PictureCase>& cases) {
    for (const auto& c : cases) {
        Framed framed(c.style, c.w, c.h, 1, c.style.borderWidth);
        // The default density has to match the density 1 given to `Framed`, or the picture would
        // be enlarged by another factor than the frame. For a 2 dp border the unit is 2 px, so ten
        // characters cover a 20 px row.
        framed.expectPicture(legend, scaledPicture(c.units, frameUnit(c.style.borderWidth, Density{})), c.name);
    }
}

// A frame that is too small loses a detail completely instead of getting a reduced one. Three
// steps fit in 10 units, but at 7 units the corners turn square, not two-stepped. The inner line
// needs 7 units, where it still encloses one cell of background; at 6 it is left out.
TEST(FrameRendererTest, plainFramesStepTheirCornersInWholeUnits) {
    expectPictures(PLAIN, {
                              {"steps3_20x30_keeps_its_steps", plain(3, false, 2), 20, 30,
                               "...llll...\n"
                               "..lbbbbl..\n"
                               ".lbbbbbbl.\n"
                               "lbbbbbbbbl\n"
                               "lbbbbbbbbl\n"
                               "lbbbbbbbbl\n"
                               "lbbbbbbbbl\n"
                               "lbbbbbbbbl\n"
                               "lbbbbbbbbl\n"
                               "lbbbbbbbbl\n"
                               "lbbbbbbbbl\n"
                               "lbbbbbbbbl\n"
                               ".lbbbbbbl.\n"
                               "..lbbbbl..\n"
                               "...llll...\n"},
                              {"steps3_14x30_is_square", plain(3, false, 2), 14, 30,
                               "lllllll\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lbbbbbl\n"
                               "lllllll\n"},
                              {"steps1_leaves_the_corner_empty", plain(1, false, 1), 6, 5,
                               ".llll.\n"
                               "lbbbbl\n"
                               "lbbbbl\n"
                               "lbbbbl\n"
                               ".llll.\n"},
                              {"steps2_with_squares_at_1_1", plain(2, false, 1), 8, 7,
                               "..llll..\n"
                               ".lbbbbl.\n"
                               "lbbbbbbl\n"
                               "lbbbbbbl\n"
                               "lbbbbbbl\n"
                               ".lbbbbl.\n"
                               "..llll..\n"},
                              {"inner_line_two_units_in", plain(0, true, 1), 7, 7,
                               "lllllll\n"
                               "lbbbbbl\n"
                               "lblllbl\n"
                               "lblblbl\n"
                               "lblllbl\n"
                               "lbbbbbl\n"
                               "lllllll\n"},
                              {"no_inner_line_at_6_units", plain(0, true, 1), 6, 9,
                               "llllll\n"
                               "lbbbbl\n"
                               "lbbbbl\n"
                               "lbbbbl\n"
                               "lbbbbl\n"
                               "lbbbbl\n"
                               "lbbbbl\n"
                               "lbbbbl\n"
                               "llllll\n"},
                          });
    // Too small for the inner line, the content still keeps three widths on each side.
    EXPECT_EQ(Framed(plain(0, true, 1), 6, 9, 1, Dp{1}).content(), (IntRect{3, 3, 3, 6}));
}

TEST(FrameRendererTest, paintedFramesDrawRingsShadesFillAndGlyph) {
    Paint tooSmall{.rings = {Color::RED, Color::BLUE, Color::GREEN}, .top = Color::WHITE, .bottom = Color::BLUE};
    // The outer ring is square and the inner one has a single step of 2 units. Its top side
    // therefore starts at column 1 + 2 = 3 and its left side at row 3. White shades the left and
    // bottom sides, while the top and right keep blue.
    Paint stepped{.rings = {Color::RED, Color::BLUE},
                  .ringCorners = std::vector<int>{0, 1},
                  .ringCornerSizes = std::vector<int>{1, 2},
                  .ringShades = std::vector<std::optional<Color>>{std::nullopt, Color::WHITE}};
    Paint fillSteps{.fillCorners = 2};
    Paint glyph{.corner = FrameCorner({"wu", "u."}, {{'w', Color::WHITE}, {'u', Color::BLUE}})};
    // Four cells wide, so the glyph and its mirror image need 2 x 4 = 8 units. At 7 they would
    // overlap, and no glyph is drawn at all.
    Paint wideGlyph{.corner = FrameCorner({"wwww"}, {{'w', Color::WHITE}})};
    expectPictures(MARKS,
                   {
                       // 2 x 3 rings x 2 px >= 12 px: the whole area in fillTop.
                       {"three_rings_in_12px", tooSmall.style(2), 20, 12,
                        "wwwwwwwwww\n"
                        "wwwwwwwwww\n"
                        "wwwwwwwwww\n"
                        "wwwwwwwwww\n"
                        "wwwwwwwwww\n"
                        "wwwwwwwwww\n"},
                       // The inner ring's 2-unit step, its shade on the straight parts only, the fill over its corners.
                       {"ring_corners_and_shade", stepped.style(1), 10, 10,
                        "rrrrrrrrrr\n"
                        "rrruuuurrr\n"
                        "rrggggggrr\n"
                        "rwggggggur\n"
                        "rwggggggur\n"
                        "rwggggggur\n"
                        "rwggggggur\n"
                        "rrggggggrr\n"
                        "rrrwwwwrrr\n"
                        "rrrrrrrrrr\n"},
                       {"fill_corners", fillSteps.style(1), 8, 8,
                        "rrrrrrrr\n"
                        "rrrggrrr\n"
                        "rrggggrr\n"
                        "rggggggr\n"
                        "rggggggr\n"
                        "rrggggrr\n"
                        "rrrggrrr\n"
                        "rrrrrrrr\n"},
                       // Mirrored into the corners; the cell without a colour shows what is below.
                       {"glyph_mirrored", glyph.style(1), 6, 6,
                        "wurruw\n"
                        "uggggu\n"
                        "rggggr\n"
                        "rggggr\n"
                        "uggggu\n"
                        "wurruw\n"},
                       {"glyph_fits_in_8_units", wideGlyph.style(1), 8, 5,
                        "wwwwwwww\n"
                        "rggggggr\n"
                        "rggggggr\n"
                        "rggggggr\n"
                        "wwwwwwww\n"},
                       {"glyph_too_wide_for_7_units", wideGlyph.style(1), 7, 5,
                        "rrrrrrr\n"
                        "rgggggr\n"
                        "rgggggr\n"
                        "rgggggr\n"
                        "rrrrrrr\n"},
                   });
}

TEST(FrameRendererTest, olympusAndOgreBlueAtDensityOne) {
    const Legend legend = {{rgb(0xFFFFFF), 'w'}, {rgb(0x6460CC), 'p'}, {rgb(0x000000), 'k'}, {rgb(0xC78328), 'o'},
                           {rgb(0xFFF430), 'y'}, {rgb(0x6B4826), 'n'}, {rgb(0x11114B), 'd'}, {rgb(0x202085), 'f'}};
    // The built-in styles are picked by position, so the names are asserted first: after a
    // reordering the test stops there instead of comparing the wrong style with the picture.
    const OrvelFrameStyle& olympus = OrvelFrameStyle::builtIn()[14];
    const OrvelFrameStyle& ogreBlue = OrvelFrameStyle::builtIn()[16];
    ASSERT_EQ(olympus.name, "Olympus");
    ASSERT_EQ(ogreBlue.name, "Ogre (Blue)");
    // Units of 2 px: Olympus' 2 dp, and the Ogre's 1.5 dp rounded half up.
    Framed(olympus, 12, 10, 1, olympus.borderWidth)
        .expectPicture(legend,
                       scaledPicture("pwwwww\n"
                                     "pwpppw\n"
                                     "pwkkpw\n"
                                     "pwwwww\n"
                                     "pppppp\n",
                                     2),
                       "olympus");
    Framed(ogreBlue, 24, 22, 1, ogreBlue.borderWidth)
        .expectPicture(legend,
                       scaledPicture("kkkkkkkkkkkk\n"
                                     "knoooooooook\n"
                                     "knwyyyyyywok\n"
                                     "knyonnnnnyok\n"
                                     "knyofdddnyok\n"
                                     "knyofffdnyok\n"
                                     "knyoffffnyok\n"
                                     "knyooooooyok\n"
                                     "knwyyyyyywok\n"
                                     "knnnnnnnnnnk\n"
                                     "kkkkkkkkkkkk\n",
                                     2),
                       "ogre_blue");
}

TEST(FrameRendererTest, theCallersColoursDoNotReachAPaintedFrame) {
    const OrvelFrameStyle& ogreRed = OrvelFrameStyle::builtIn()[17];
    // The same style is drawn with two unrelated pairs of colours. Equal captures mean that
    // neither pair had an influence, and the search below confirms that the first pair's red and
    // green appear nowhere.
    Framed one(ogreRed, 40, 30, 1, ogreRed.borderWidth, Color::RED, Color::GREEN);
    Framed other(ogreRed, 40, 30, 1, ogreRed.borderWidth, Color::BLUE, Color::WHITE);
    EXPECT_EQ(one.tester.captureToImage(), other.tester.captureToImage());
    EXPECT_EQ(asciiPicture(one.tester.captureToImage(), MARKS).find_first_of("rg"), std::string::npos);
}

// Colour runs down the middle column of the fill.
std::vector<std::pair<Color, int>> fillColumn(const Framed& framed, int x, int from, int to) {
    // A run ends as soon as the colour changes, so a colour that comes back later gets an entry of
    // its own; this is how a repeated period shows. `to` is exclusive.
    std::vector<std::pair<Color, int>> runs;
    for (int y = from; y < to; ++y) {
        Color c = framed.at(x, y);
        if (!runs.empty() && runs.back().first == c)
            ++runs.back().second;
        else
            runs.push_back({c, 1});
    }
    return runs;
}

TEST(FrameRendererTest, gradientBandsEndOnWholePixelsAndRepeatByPeriod) {
    const Color R = Color::RED, G = Color::GREEN, B = Color::BLUE, K = Color::BLACK, W = Color::WHITE;
    // Uses the toolkit's own interpolation, so the expected colours are rounded just as `lerp`
    // rounds them.
    auto between = [](Color a, Color b, float t) { return ui::graphics::lerp(a, b, t); };
    // Band edges are the exact fractions of the height, rounded half up: 5 px in 2 bands has its
    // edge at 2.5, so 3, giving 3 and 2 px; 7 px in 3 bands has edges at 2.33 and 4.67, so 2 and
    // 5, giving 2, 3 and 2 px. There are no more bands than pixels, so 8 bands in 5 px become 5, a
    // quarter of the way apart. A period of 4 in 10 px repeats twice and leaves 2 px of a third.
    const struct {
        const char* name;
        Paint paint;
        float width;
        int fillHeight;
        std::vector<std::pair<Color, int>> runs;
    } cases[] = {
        {"bands 1: all fillTop", {.rings = {W}, .top = R, .bottom = B}, 1, 10, {{R, 10}}},
        {"3 bands with a middle: exact ends and middle",
         {.rings = {W}, .top = R, .bottom = B, .middle = G, .bands = 3},
         1,
         9,
         {{R, 3}, {G, 3}, {B, 3}}},
        {"8 bands in a 5-unit period: 5 a period",
         {.rings = {R}, .top = K, .bottom = W, .period = Dp{5}, .bands = 8},
         1,
         10,
         {{K, 1},
          {between(K, W, 0.25f), 1},
          {between(K, W, 0.5f), 1},
          {between(K, W, 0.75f), 1},
          {W, 1},
          {K, 1},
          {between(K, W, 0.25f), 1},
          {between(K, W, 0.5f), 1},
          {between(K, W, 0.75f), 1},
          {W, 1}}},
        {"a period under a unit: one gradient over the fill",
         {.rings = {W}, .top = R, .bottom = B, .period = Dp{1}, .bands = 2},
         2,
         10,
         {{R, 5}, {B, 5}}},
        {"a cut last period",
         {.rings = {W}, .top = R, .bottom = B, .period = Dp{4}, .bands = 2},
         1,
         10,
         {{R, 2}, {B, 2}, {R, 2}, {B, 2}, {R, 2}}},
        {"edges round half up: 5 px in 2 bands",
         {.rings = {W}, .top = R, .bottom = B, .bands = 2},
         1,
         5,
         {{R, 3}, {B, 2}}},
        {"7 px in 3 bands",
         {.rings = {W}, .top = R, .bottom = B, .middle = G, .bands = 3},
         1,
         7,
         {{R, 2}, {G, 3}, {B, 2}}},
    };
    for (const auto& c : cases) {
        // The cast loses nothing because the table has only whole widths, and at density 1 a dp is
        // a pixel.
        int unit = static_cast<int>(c.width);
        // One ring above and one below are added, so that the fill inside is exactly `fillHeight`
        // tall. Column 4 of 8 lies in the fill for both ring widths used.
        Framed framed(c.paint.style(c.width), 8, c.fillHeight + 2 * unit, 1, Dp{c.width});
        EXPECT_EQ(fillColumn(framed, 4, unit, unit + c.fillHeight), c.runs) << c.name;
    }
}

TEST(FrameRendererTest, everyBuiltInStyleAtDensitiesOneToThree) {
    for (const OrvelFrameStyle& style : OrvelFrameStyle::builtIn()) {
        for (int density : {1, 2, 3}) {
            SCOPED_TRACE(style.name + " at density " + std::to_string(density));
            // The size grows with the density, so the frame covers the same 200 x 120 dp each time
            // and only the rounding of its unit differs.
            const int w = 200 * density, h = 120 * density, mid = w / 2;
            const int u = frameUnit(style.borderWidth, Density{density, 1.f});
            Framed framed(style, w, h, density, style.borderWidth);
            int band = frameBand(style, style.borderWidth, Density{density, 1.f});
            EXPECT_EQ(framed.content(), (IntRect{band, band, w - band, h - band}));
            if (!style.paint) {
                // With an inner line the band is three units: the outer line, a gap of background
                // and the inner line. Without one it is the outer line alone.
                EXPECT_EQ(band, (style.innerLine ? 3 : 1) * u);
                EXPECT_EQ(framed.at(mid, 0), LINE);
                EXPECT_EQ(framed.at(mid, h - 1), LINE);
                EXPECT_EQ(framed.at(0, h / 2), LINE);
                EXPECT_EQ(framed.at(mid, u), BG);
                // The third unit is where the two kinds of plain frame differ; the second is
                // background in both.
                EXPECT_EQ(framed.at(mid, 2 * u), style.innerLine ? LINE : BG);
                EXPECT_EQ(framed.at(mid, band), BG);
                continue;
            }
            const FramePaint& paint = *style.paint;
            const int n = static_cast<int>(paint.rings.size());
            // The unit is rounded to pixels first and then multiplied by the number of rings, so
            // the rings are equally thick.
            EXPECT_EQ(band, n * u);
            for (int k = 0; k < n; ++k) {
                // Two levels are optional: the style may have no shades, or have them but none for
                // this ring. In both cases the bottom side is expected in the ring's own colour.
                auto shade = paint.ringShades ? (*paint.ringShades)[static_cast<size_t>(k)] : std::nullopt;
                EXPECT_EQ(framed.at(mid, k * u), paint.rings[static_cast<size_t>(k)]) << "ring " << k;
                EXPECT_EQ(framed.at(mid, h - 1 - k * u), shade.value_or(paint.rings[static_cast<size_t>(k)]))
                    << "ring " << k << " at the bottom";
            }
            EXPECT_EQ(framed.at(mid, band), paint.fillTop);
            // A repeating gradient may be cut off in the middle of a period, so its last row need
            // not be `fillBottom`.
            if (!paint.fillPeriod)
                EXPECT_EQ(framed.at(mid, h - band - 1), paint.fillBottom);
            if (paint.corner) {
                const auto& rows = paint.corner->rows;
                for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
                    for (int c = 0; c < static_cast<int>(rows[0].size()); ++c) {
                        auto color = paint.corner->colors.find(rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
                        // A character without a colour paints nothing, so what lies below it
                        // depends on the ring or fill there and is not checked.
                        if (color == paint.corner->colors.end())
                            continue;
                        // The upper left pixel of the cell in each of the four corners. A mirrored
                        // cell starts one unit before its far edge: with u = 2 and w = 200, column
                        // 1 covers pixels 2 and 3 on the left and starts at 200 - 2 - 2 = 196 on
                        // the right.
                        for (auto [x, y] : {std::pair{c * u, r * u},
                                            {c * u, h - r * u - u},
                                            {w - c * u - u, r * u},
                                            {w - c * u - u, h - r * u - u}})
                            EXPECT_EQ(framed.at(x, y), color->second) << "glyph cell " << c << "," << r;
                    }
                }
            }
        }
    }
    // Mana (3)'s five rings of 1.5 dp: 2 px each at density 1, 5 px at 3 (its 7.5 dp would pad 8 and 23).
    const OrvelFrameStyle& mana = OrvelFrameStyle::builtIn()[8];
    ASSERT_EQ(mana.name, "Mana (3)");
    EXPECT_EQ(frameBand(mana, mana.borderWidth, Density{1, 1.f}), 10);
    EXPECT_EQ(frameBand(mana, mana.borderWidth, Density{3, 1.f}), 25);
}

TEST(FrameRendererTest, eachPixelIsWrittenOnceWhenTheColoursAreOpaque) {
    for (const OrvelFrameStyle& style : OrvelFrameStyle::builtIn()) {
        for (int density : {1, 2, 3}) {
            // The two small sizes are in pixels and do not grow with the density, so at higher
            // densities thick frames run out of room. They are odd as well, so no unit of 2 px
            // divides them evenly.
            for (auto [w, h] : {std::pair{200 * density, 120 * density}, {37, 23}, {9, 9}}) {
                SCOPED_TRACE(style.name + " " + std::to_string(w) + "x" + std::to_string(h));
                // The rectangles are taken before drawing, as two of the same opaque colour on top
                // of each other would look right in a capture.
                auto rects = frameRects(style, BG, LINE, style.borderWidth, Density{density, 1.f}, {w, h});
                long area = 0;
                for (size_t i = 0; i < rects.size(); ++i) {
                    const IntRect& a = rects[i].rect;
                    EXPECT_FALSE(a.isEmpty());
                    EXPECT_GE(a.left, 0);
                    EXPECT_GE(a.top, 0);
                    EXPECT_LE(a.right, w);
                    EXPECT_LE(a.bottom, h);
                    area += long{a.width()} * a.height();
                    // Each pair is compared once. The first overlap ends the test, so a broken
                    // style does not report hundreds of pairs.
                    for (size_t j = i + 1; j < rects.size(); ++j)
                        ASSERT_TRUE(a.intersect(rects[j].rect).isEmpty()) << "rectangles " << i << " and " << j;
                }
                // The area may be smaller than the element, because stepped corners can stay
                // empty, but rectangles that lie inside it without overlapping can never exceed
                // it.
                EXPECT_LE(area, long{w} * h);
            }
        }
    }
}

TEST(FrameRendererTest, theContentInsetCountsInIntrinsicSizes) {
    const OrvelFrameStyle& mana = OrvelFrameStyle::builtIn()[8];
    ComposeTester tester({.width = 200, .height = 100});
    tester.setContent([&mana] {
        // The frame is as wide as its content asks for, not as wide as the window. Five rings of 2
        // px add 10 px on each side, so a 12 x 5 box gives 12 + 20 = 32 by 5 + 20 = 25. An inset
        // missing from the intrinsic width would leave only 12.
        Box(orvelFrame(Modifier().width(IntrinsicSize::MAX).testTag("frame"), mana, BG, LINE, mana.borderWidth),
            [] { Box(Modifier().size(12_dp, 5_dp)); });
    });
    EXPECT_EQ(tester.onNodeWithTag("frame").boundsInRoot, (IntRect{0, 0, 32, 25}));
}

}  // namespace
}  // namespace orv::design::theme
