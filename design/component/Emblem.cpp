/*
 * Turns a text into a small symmetric badge by pure arithmetic and paints it as squares. The
 * seed's hash starts a random generator, whose draws first pick a palette and then decide, row by
 * row, the left half of the inner 8 x 8 cells, each copied to its mirror column. The number and
 * order of the draws are part of the result: adding, dropping or moving one changes the emblems
 * that seeds already have. Drawing needs only the finished cells and takes the first one as the
 * background.
 */
#include "design/component/Emblem.hpp"

#include <algorithm>

#include "platform/text/Utf16.hpp"

namespace orv::design::component {
namespace {

constexpr uint32_t FNV_OFFSET = 2166136261u;
constexpr uint32_t FNV_PRIME = 16777619u;
constexpr int SIDE = 10;
// Fill chances in percent per column pair, from the outside in; of the filled ones, this share is highlighted.
constexpr std::array<uint32_t, 4> THRESHOLDS = {28, 46, 64, 82};
constexpr uint32_t LIGHT_SHARE = 28;

// xorshift32.
struct Random {
    // Must start nonzero: from 0 the shifts and XORs give 0 for ever.
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

}  // namespace

uint32_t Emblem::seedHash(std::string_view seed) {
    uint32_t h = FNV_OFFSET;
    for (char16_t unit : platform::text::toUtf16(seed))
        h = (h ^ unit) * FNV_PRIME;
    return h;
}

const std::vector<Emblem::Palette>& Emblem::palettes() {
    static const std::vector<Palette> list = {
        {0xFF0000BC, 0xFF3CBCFC, 0xFFFCFCFC}, {0xFF4428BC, 0xFF9878F8, 0xFFFCFCFC},
        {0xFF940084, 0xFFF878F8, 0xFFFCFCFC}, {0xFFA80020, 0xFFF85898, 0xFFFCE0A8},
        {0xFF881400, 0xFFF87858, 0xFFFCE0A8}, {0xFF503000, 0xFFFCA044, 0xFFF8D878},
        {0xFF005800, 0xFF58D854, 0xFFD8F878}, {0xFF004058, 0xFF00E8D8, 0xFFFCFCFC},
        {0xFF181818, 0xFFF8B800, 0xFFFCFCFC}, {0xFF006800, 0xFFB8F818, 0xFFFCFCFC},
        {0xFF0058F8, 0xFFA4E4FC, 0xFFFCFCFC}, {0xFFA81000, 0xFFF8B800, 0xFFFCFCFC},
    };
    return list;
}

Emblem Emblem::of(std::string_view seed) {
    uint32_t h = seedHash(seed);
    Random random{h == 0 ? FNV_OFFSET : h};
    for (int i = 0; i < 8; ++i)
        random.next();
    const Palette& palette = palettes()[random.next() % palettes().size()];
    Emblem emblem;
    emblem.cells.fill(palette.dark);
    for (int r = 1; r <= 8; ++r) {
        for (int k = 0; k < 4; ++k) {
            // Drawn for each of the 32 left cells, filled or not, so the draws after it do not
            // depend on the outcome.
            uint32_t roll = random.next() % 100;
            uint32_t t = THRESHOLDS[static_cast<size_t>(k)];
            if (roll >= t)
                continue;
            // The fill roll also picks the colour. At k = 0 (t = 28) rolls 0 to 7 are light and 8
            // to 27 main, since 700 < 784 but 800 is not.
            uint32_t color = roll * 100 < t * LIGHT_SHARE ? palette.light : palette.main;
            // k = 0 writes columns 1 and 8, k = 3 columns 4 and 5, so the outer ring keeps the
            // dark fill.
            emblem.cells[static_cast<size_t>(r * SIDE + 1 + k)] = color;
            emblem.cells[static_cast<size_t>(r * SIDE + 8 - k)] = color;
        }
    }
    return emblem;
}

void drawEmblem(ui::layout::DrawScope& scope, const Emblem& emblem) {
    const int w = scope.size().width, h = scope.size().height;
    const ui::graphics::Color dark(emblem.cells[0]);
    scope.drawRect(dark);
    // An area of 48 x 40 gives p = 4, x0 = 4 and y0 = 0. One of 7 x 7 gives p = 1 and x0 =
    // half(-3) = -2, where plain integer division would give -1.
    const int p = std::max(1, std::min(w, h) / SIDE);
    // Floor division, also for an area smaller than the emblem.
    auto half = [](int leftover) { return leftover >= 0 ? leftover / 2 : -((-leftover + 1) / 2); };
    const int x0 = half(w - SIDE * p), y0 = half(h - SIDE * p);
    for (int r = 0; r < SIDE; ++r) {
        for (int c = 0; c < SIDE; ++c) {
            uint32_t cell = emblem.cells[static_cast<size_t>(r * SIDE + c)];
            if (cell != emblem.cells[0])
                scope.drawRect(ui::graphics::Color(cell), {x0 + p * c, y0 + p * r, x0 + p * (c + 1), y0 + p * (r + 1)});
        }
    }
}

}  // namespace orv::design::component
