#include "ui/text/TextRaster.hpp"

#include "ui/text/FontFace.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace orv::ui::text {

const TextRasterizer::Bitmap& TextRasterizer::bitmapOf(const PositionedGlyph& glyph) {
    const auto key = std::make_tuple(glyph.font, glyph.pixelSize, glyph.glyphId);
    if (auto found = glyphs_.find(key); found != glyphs_.end()) {
        return found->second;
    }
    Bitmap bitmap;
    FT_Face face = glyph.font->rasterFace(glyph.pixelSize);
    if (FT_Load_Glyph(face, glyph.glyphId, FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& source = face->glyph->bitmap;
        bitmap.left = face->glyph->bitmap_left;
        bitmap.top = face->glyph->bitmap_top;
        bitmap.width = static_cast<int>(source.width);
        bitmap.height = static_cast<int>(source.rows);
        bitmap.coverage.resize(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height));
        for (int row = 0; row < bitmap.height; ++row) {
            const unsigned char* bits = source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch;
            for (int column = 0; column < bitmap.width; ++column) {
                const bool on = (bits[column >> 3] & (0x80 >> (column & 7))) != 0;
                bitmap.coverage[static_cast<std::size_t>(row * bitmap.width + column)] = on ? 255 : 0;
            }
        }
    }
    return glyphs_.emplace(key, std::move(bitmap)).first->second;
}

template <typename Plot>
void TextRasterizer::forEachPixel(const TextLayoutResult& layout, int x, int y, Plot&& plot) {
    for (const PositionedGlyph& glyph : layout.glyphs) {
        if (glyph.font == nullptr) {
            continue;
        }
        const Bitmap& bitmap = bitmapOf(glyph);
        const int left = x + glyph.x + bitmap.left;
        const int top = y + glyph.y - bitmap.top;
        for (int row = 0; row < bitmap.height; ++row) {
            for (int column = 0; column < bitmap.width; ++column) {
                const std::uint8_t coverage = bitmap.coverage[static_cast<std::size_t>(row * bitmap.width + column)];
                if (coverage != 0) {
                    plot(left + column, top + row, coverage);
                }
            }
        }
    }
}

CoverageMask TextRasterizer::mask(const TextLayoutResult& layout) {
    CoverageMask mask{
        layout.width, layout.height,
        std::vector<std::uint8_t>(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.height))};
    forEachPixel(layout, 0, 0, [&](int px, int py, std::uint8_t coverage) {
        if (px >= 0 && py >= 0 && px < mask.width && py < mask.height) {
            std::uint8_t& cell = mask.coverage[static_cast<std::size_t>(py * mask.width + px)];
            cell = std::max(cell, coverage);
        }
    });
    return mask;
}

void TextRasterizer::draw(const TextLayoutResult& layout, RgbaBuffer& target, int x, int y, TextColor color) {
    forEachPixel(layout, x, y, [&](int px, int py, std::uint8_t coverage) {
        if (px < 0 || py < 0 || px >= target.width || py >= target.height) {
            return;
        }
        std::uint8_t* p = &target.rgba[(static_cast<std::size_t>(py) * static_cast<std::size_t>(target.width) +
                                        static_cast<std::size_t>(px)) *
                                       4];
        if (coverage == 255 && color.a == 255) {  // every pixel of a pixel font in an opaque colour
            p[0] = color.r;
            p[1] = color.g;
            p[2] = color.b;
            p[3] = 255;
            return;
        }
        // Source-over with straight alpha, in integers (0..255).
        const unsigned sa = color.a * coverage / 255;
        const unsigned da = p[3];
        const unsigned outA = sa + da * (255 - sa) / 255;
        if (outA == 0) {
            return;
        }
        const std::uint8_t source[3] = {color.r, color.g, color.b};
        for (int c = 0; c < 3; ++c) {
            p[c] = static_cast<std::uint8_t>((source[c] * sa + p[c] * da * (255 - sa) / 255) / outA);
        }
        p[3] = static_cast<std::uint8_t>(outA);
    });
}

}  // namespace orv::ui::text
