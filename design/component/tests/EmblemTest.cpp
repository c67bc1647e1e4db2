#include <gtest/gtest.h>

#include <set>
#include <string>

#include "design/component/Emblem.hpp"
#include "ui/graphics/Canvas.hpp"

namespace orv::design::component {
namespace {

// The emblem's rows with D, M and L for its palette's dark, main and light colours ('?' for anything else).
std::string rowsOf(const Emblem& emblem, const Emblem::Palette& palette) {
    std::string out;
    for (int i = 0; i < 100; ++i) {
        uint32_t cell = emblem.cells[static_cast<size_t>(i)];
        out += cell == palette.dark ? 'D' : cell == palette.main ? 'M' : cell == palette.light ? 'L' : '?';
        if (i % 10 == 9)
            out += '\n';
    }
    return out;
}

TEST(EmblemTest, knownSeedsGiveTheirHashPaletteAndRows) {
    EXPECT_EQ(Emblem::seedHash("abc"), 0x1A47E90Bu);
    EXPECT_EQ(Emblem::palettes()[11], (Emblem::Palette{0xFFA81000, 0xFFF8B800, 0xFFFCFCFC}));
    EXPECT_EQ(rowsOf(Emblem::of("abc"), Emblem::palettes()[11]),
              "DDDDDDDDDD\n"
              "DDDDDDDDDD\n"
              "DDDMLLMDDD\n"
              "DDDDMMDDDD\n"
              "DDDLMMLDDD\n"
              "DDDDMMDDDD\n"
              "DLMMMMMMLD\n"
              "DMMLLLLMMD\n"
              "DMDMMMMDMD\n"
              "DDDDDDDDDD\n");
    EXPECT_EQ(Emblem::seedHash(""), 2166136261u);
    EXPECT_EQ(rowsOf(Emblem::of(""), Emblem::palettes()[0]),
              "DDDDDDDDDD\n"
              "DDDLMMLDDD\n"
              "DLDLMMLDLD\n"
              "DMDMMMMDMD\n"
              "DDLDDDDLDD\n"
              "DMMMMMMMMD\n"
              "DDDDDDDDDD\n"
              "DDLMLLMLDD\n"
              "DMMDLLDMMD\n"
              "DDDDDDDDDD\n");
    // A code unit is hashed whole, not as its UTF-8 bytes.
    EXPECT_EQ(Emblem::seedHash("\u65E5"), 0x609A9A60u);
    // A seed whose hash is 0 starts the generator as the empty seed does.
    const std::string zero = "\u4E6DW\u6CFD";
    EXPECT_EQ(Emblem::seedHash(zero), 0u);
    EXPECT_EQ(Emblem::of(zero), Emblem::of(""));
    // Ill-formed UTF-8 reads as U+FFFD.
    EXPECT_EQ(Emblem::of("\xFF"), Emblem::of("\uFFFD"));
    EXPECT_NE(Emblem::of("Abc"), Emblem::of("abc"));
}

TEST(EmblemTest, everyEmblemIsBorderedMirroredAndInItsPalette) {
    std::set<size_t> palettesSeen;
    for (int i = 0; i < 10000; ++i) {
        const std::string seed = "game-" + std::to_string(i);
        const Emblem emblem = Emblem::of(seed);
        ASSERT_EQ(emblem, Emblem::of(seed));
        size_t index = 0;
        while (index < Emblem::palettes().size() && Emblem::palettes()[index].dark != emblem.cells[0])
            ++index;
        ASSERT_LT(index, Emblem::palettes().size()) << seed;
        palettesSeen.insert(index);
        const Emblem::Palette& palette = Emblem::palettes()[index];
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                uint32_t cell = emblem.cells[static_cast<size_t>(r * 10 + c)];
                ASSERT_EQ(cell, emblem.cells[static_cast<size_t>(r * 10 + 9 - c)]) << seed;
                ASSERT_TRUE(cell == palette.dark || cell == palette.main || cell == palette.light) << seed;
                if (r == 0 || r == 9 || c == 0 || c == 9)
                    ASSERT_EQ(cell, palette.dark) << seed;
            }
        }
    }
    EXPECT_EQ(palettesSeen.size(), 12u);
}

// The emblem drawn into a w x h area placed at (margin, margin) of a larger canvas.
ui::graphics::Canvas drawn(const Emblem& emblem, int w, int h, int margin) {
    ui::graphics::Canvas canvas(w + 2 * margin, h + 2 * margin);
    canvas.translate(margin, margin);
    ui::layout::DrawScope scope(canvas, {w, h}, {});
    drawEmblem(scope, emblem);
    return canvas;
}

TEST(EmblemTest, cellsAreWholePixelSquaresCentredWithFlooredMargins) {
    const Emblem emblem = Emblem::of("abc");
    const ui::graphics::Color dark(emblem.cells[0]);
    // 95 x 60: cells of 6 px from x 17; the 17 px on the left and 18 on the right show dark.
    auto wide = drawn(emblem, 95, 60, 0);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            ui::graphics::Color cell(emblem.cells[static_cast<size_t>(r * 10 + c)]);
            EXPECT_EQ(wide.image().pixel(17 + 6 * c, 6 * r), cell);
            EXPECT_EQ(wide.image().pixel(17 + 6 * c + 5, 6 * r + 5), cell);
        }
    }
    for (int y = 0; y < 60; ++y) {
        EXPECT_EQ(wide.image().pixel(16, y), dark);
        EXPECT_EQ(wide.image().pixel(77, y), dark);
    }
    // 5 x 5: 1 px cells from (-3, -3), drawn past the area; around it nothing.
    auto small = drawn(emblem, 5, 5, 3);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            uint32_t cell = emblem.cells[static_cast<size_t>(r * 10 + c)];
            bool inArea = c >= 3 && c < 8 && r >= 3 && r < 8;
            if (cell != emblem.cells[0] || inArea)
                EXPECT_EQ(small.image().pixel(c, r), ui::graphics::Color(cell)) << c << "," << r;
            else
                EXPECT_EQ(small.image().pixel(c, r).alpha(), 0) << c << "," << r;
        }
    }
}

}  // namespace
}  // namespace orv::design::component
