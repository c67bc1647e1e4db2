#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors/StateError.hpp"
#include "ui/graphics/Canvas.hpp"

namespace orv::ui::graphics {
namespace {

// One character per pixel: '.' transparent, then a letter per colour used by the test.
std::string picture(const ImageBitmap& image, const std::vector<std::pair<Color, char>>& legend) {
    std::string out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            Color c = image.pixel(x, y);
            char ch = '?';
            if (c.alpha() == 0)
                ch = '.';
            for (const auto& [color, letter] : legend) {
                if (color == c)
                    ch = letter;
            }
            out += ch;
        }
        out += '\n';
    }
    return out;
}

TEST(CanvasTest, translationAndNestedClipsBoundDrawing) {
    Canvas canvas(6, 4);
    canvas.save();
    canvas.translate(1, 1);
    canvas.clipRect({0, 0, 4, 2});
    canvas.save();
    canvas.translate(2, 0);
    canvas.clipRect({-5, 1, 5, 5});  // only row 2 of the image survives both clips
    canvas.fillRect({-10, -10, 10, 10}, Color::RED);
    canvas.restore();
    canvas.fillRect({0, 0, 1, 1}, Color::BLUE);
    canvas.restore();
    canvas.fillRect({5, 3, 9, 9}, Color::GREEN);
    EXPECT_THROW(canvas.restore(), platform::errors::StateError);
    EXPECT_EQ(picture(canvas.image(), {{Color::RED, 'r'}, {Color::BLUE, 'b'}, {Color::GREEN, 'g'}}),
              "......\n"
              ".b....\n"
              ".rrrr.\n"
              ".....g\n");
}

TEST(CanvasTest, alphaBlendsSourceOverAndMultipliesThroughSaves) {
    Canvas canvas(2, 1);
    canvas.clear(Color::WHITE);
    canvas.save();
    canvas.multiplyAlpha(0.5f);
    canvas.fillRect({0, 0, 1, 1}, Color::BLACK);
    canvas.restore();
    canvas.fillRect({1, 0, 2, 1}, Color(0x80000000));
    EXPECT_EQ(canvas.image().pixel(0, 0), Color(0xFF7F7F7F));
    EXPECT_EQ(canvas.image().pixel(1, 0), Color(0xFF7F7F7F));
    // Onto transparent, a half-transparent colour keeps its own colour.
    Canvas empty(1, 1);
    empty.fillRect({0, 0, 1, 1}, Color(0x80FF0000));
    EXPECT_EQ(empty.image().pixel(0, 0), Color(0x80FF0000));
}

TEST(CanvasTest, aTranslucentFillBlendsEveryPixelAsAFillOfThatPixelAlone) {
    // Runs of one colour, single odd pixels, transparent and half-transparent ones, and a run that comes back
    // after another colour: the fill may reuse a blend only for a pixel equal to the one before.
    const std::vector<Color> below = {Color(0xFF102030), Color(0xFF102030), Color(0xFF102030), Color(0x00000000),
                                      Color(0x80FF0000), Color(0x80FF0000), Color(0xFF102030), Color(0xFFFFFFFF),
                                      Color(0xFF102031), Color(0xFF102030)};
    const int width = static_cast<int>(below.size());
    Canvas whole(width, 3);
    Canvas onePixelAtATime(width, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < width; ++x) {
            Color c = below[static_cast<size_t>((x + y) % width)];
            whole.clear(c, {x, y, x + 1, y + 1});
            onePixelAtATime.clear(c, {x, y, x + 1, y + 1});
        }
    }
    for (Color scrim : {Color(0x99000000), Color(0x01FFFFFF), Color(0xFE336699)}) {
        whole.fillRect({0, 0, width, 3}, scrim);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x)
                onePixelAtATime.fillRect({x, y, x + 1, y + 1}, scrim);
        }
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(whole.image().pixel(x, y), onePixelAtATime.image().pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(CanvasTest, imagesScaleWithNearestAndBilinearFiltering) {
    ImageBitmap checker(2, 1);
    checker.setPixel(0, 0, Color::BLACK);
    checker.setPixel(1, 0, Color::WHITE);
    Canvas nearest(4, 1);
    nearest.drawImage(checker, {0, 0, 2, 1}, {0, 0, 4, 1}, FilterQuality::NEAREST);
    EXPECT_EQ(picture(nearest.image(), {{Color::BLACK, 'k'}, {Color::WHITE, 'w'}}), "kkww\n");

    Canvas smooth(4, 1);
    smooth.drawImage(checker, {0, 0, 2, 1}, {0, 0, 4, 1}, FilterQuality::BILINEAR);
    std::vector<int> greys;
    for (int x = 0; x < 4; ++x)
        greys.push_back(smooth.image().pixel(x, 0).red());
    EXPECT_EQ(greys, (std::vector<int>{0, 64, 191, 255}));
}

TEST(CanvasTest, areaFilteringAveragesEverySourcePixelUnderATargetPixel) {
    // A 1 px checkerboard shrunk 20:1: bilinear would pick a few pixels of one colour; the area average is grey.
    ImageBitmap checker(200, 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x)
            checker.setPixel(x, y, (x + y) % 2 ? Color::WHITE : Color::BLACK);
    }
    Canvas shrunk(10, 10);
    shrunk.drawImage(checker, {0, 0, 200, 200}, {0, 0, 10, 10}, FilterQuality::AREA);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            Color c = shrunk.image().pixel(x, y);
            EXPECT_NEAR(c.red(), 128, 8) << x << "," << y;
            EXPECT_EQ(c.red(), c.green());
            EXPECT_EQ(c.alpha(), 255);
        }
    }
    // Covered parts count by their share: 3 px into 2 splits the middle one; a transparent pixel thins the alpha
    // without darkening the colour.
    ImageBitmap row(3, 1);
    row.setPixel(0, 0, Color::RED);
    row.setPixel(1, 0, Color::BLUE);
    Canvas two(2, 1);
    two.drawImage(row, {0, 0, 3, 1}, {0, 0, 2, 1}, FilterQuality::AREA);
    EXPECT_EQ(two.image().pixel(0, 0), Color::rgba(170, 0, 85));
    EXPECT_EQ(two.image().pixel(1, 0), Color::rgba(0, 0, 255, 85));
}

TEST(ImageBitmapTest, refusesBadDimensions) {
    EXPECT_THROW(ImageBitmap(-1, 2), std::invalid_argument);
    EXPECT_THROW(ImageBitmap(1 << 15, 1 << 15), std::invalid_argument);
    EXPECT_THROW(ImageBitmap(2, 2, std::vector<uint8_t>(15)), std::invalid_argument);
}

// A 3x2 mask: full, half and no coverage.
//   F h .
//   . F F
TEST(CanvasTest, masksPaintThroughCoverageInsideTranslationClipAndAlpha) {
    const std::vector<uint8_t> bytes{255, 128, 0, 0, 255, 255};
    const AlphaMaskView mask{3, 2, bytes};

    Canvas plain(4, 3);
    plain.drawMask(mask, 1, 1, Color::RED);
    EXPECT_EQ(picture(plain.image(), {{Color::RED, 'r'}, {Color(0x80FF0000), 'h'}}),
              "....\n"
              ".rh.\n"
              "..rr\n");

    // Translated by (1, 0), clipped to the first two columns of the mask, at half alpha over white.
    Canvas moved(4, 3);
    moved.clear(Color::WHITE);
    moved.save();
    moved.translate(1, 0);
    moved.clipRect({0, 0, 2, 3});
    moved.multiplyAlpha(0.5f);
    moved.drawMask(mask, 0, 1, Color::BLACK);
    moved.restore();
    const Color half(0xFF7F7F7F), quarter(0xFFBFBFBF);
    EXPECT_EQ(picture(moved.image(), {{Color::WHITE, 'w'}, {half, 'k'}, {quarter, 'q'}}),
              "wwww\n"
              "wkqw\n"
              "wwkw\n");

    // Partly outside the image: the rest is dropped, nothing is written out of bounds.
    Canvas edge(2, 2);
    edge.drawMask(mask, -2, 0, Color::GREEN);
    EXPECT_EQ(picture(edge.image(), {{Color::GREEN, 'g'}}), "..\ng.\n");

    EXPECT_THROW(plain.drawMask({3, 2, std::span<const uint8_t>(bytes).first(5)}, 0, 0, Color::RED),
                 std::invalid_argument);
    EXPECT_THROW(plain.drawMask({-1, 2, bytes}, 0, 0, Color::RED), std::invalid_argument);
}

}  // namespace
}  // namespace orv::ui::graphics
