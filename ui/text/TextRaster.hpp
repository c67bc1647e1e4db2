#pragma once

#include "ui/text/TextLayout.hpp"

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace orv::ui::text {

// An 8-bit coverage mask: 0 (nothing) to 255 (fully covered), rows top to bottom without padding.
struct CoverageMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage{};

    bool operator==(const CoverageMask&) const = default;
};

// An RGBA8 picture (straight alpha, rows without padding) to draw text onto.
struct RgbaBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba{};

    RgbaBuffer() = default;
    RgbaBuffer(int w, int h)
        : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}
};

// A colour with straight alpha.
struct TextColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

// Rasterizes laid-out glyphs with FreeType in monochrome, so pixel fonts at whole-pixel sizes come out
// crisp (every coverage value is 0 or 255), and keeps each glyph's bitmap for the next draw.
// Thread affinity: the fonts' (one thread).
class TextRasterizer {
  public:
    // The layout's glyphs in a mask of the layout's size.
    CoverageMask mask(const TextLayoutResult& layout);

    // Draws the glyphs source-over onto the buffer with the layout's top-left at (x, y); pixels outside
    // the buffer are skipped.
    void draw(const TextLayoutResult& layout, RgbaBuffer& target, int x, int y, TextColor color);

    std::size_t cachedGlyphs() const { return glyphs_.size(); }

  private:
    struct Bitmap {
        int left = 0;  // from the pen position to the bitmap's left edge
        int top = 0;   // from the baseline up to the bitmap's top edge
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> coverage;
    };

    const Bitmap& bitmapOf(const PositionedGlyph& glyph);

    template <typename Plot>
    void forEachPixel(const TextLayoutResult& layout, int x, int y, Plot&& plot);

    std::map<std::tuple<const FontFace*, int, unsigned>, Bitmap> glyphs_;
};

}  // namespace orv::ui::text
