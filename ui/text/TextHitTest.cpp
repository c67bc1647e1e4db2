// Caret positions from the placed glyphs: a character's caret sits at the pen position of its first glyph; the end of
// a line needs the last glyph's advance, asked of HarfBuzz at the glyph's size (the layout keeps pen positions only).
// Left-to-right runs are placed exactly; inside a right-to-left run the caret sits at the glyph's left edge.
#include "ui/text/TextHitTest.hpp"

#include <hb.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "ui/text/FontFace.hpp"
#include "ui/text/TextBoundaries.hpp"

namespace orv::ui::text {
namespace {

int advanceOf(const PositionedGlyph& glyph) {
    if (!glyph.font)
        return 0;
    hb_position_t advance = hb_font_get_glyph_h_advance(glyph.font->shapingFont(glyph.pixelSize), glyph.glyphId);
    return static_cast<int>(std::floor(advance / 64.0 + 0.5));
}

}  // namespace

std::size_t lineForOffset(const TextLayoutResult& layout, std::size_t offset) {
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (offset < layout.lines[i].end || i + 1 == layout.lines.size())
            return i;
    }
    return 0;
}

int caretX(const TextLayoutResult& layout, std::size_t offset) {
    if (layout.lines.empty())
        return 0;
    const LineInfo& line = layout.lines[lineForOffset(layout, offset)];
    std::size_t bestCluster = SIZE_MAX;
    int atCluster = 0;
    int lineEnd = 0;
    bool any = false;
    for (const PositionedGlyph& glyph : layout.glyphs) {
        if (glyph.cluster < line.start || glyph.cluster >= line.end)
            continue;
        any = true;
        lineEnd = std::max(lineEnd, glyph.x + advanceOf(glyph));
        if (glyph.cluster >= offset &&
            (glyph.cluster < bestCluster || (glyph.cluster == bestCluster && glyph.x < atCluster))) {
            bestCluster = glyph.cluster;
            atCluster = glyph.x;
        }
    }
    if (!any)
        return 0;
    return bestCluster == SIZE_MAX ? lineEnd : atCluster;
}

std::size_t offsetForPosition(const TextLayoutResult& layout, std::u16string_view text, int x, int y) {
    if (layout.lines.empty())
        return 0;
    std::size_t lineIndex = layout.lines.size() - 1;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (y < layout.lines[i].bottom) {
            lineIndex = i;
            break;
        }
    }
    const LineInfo& line = layout.lines[lineIndex];
    std::size_t end = std::min(line.end, text.size());
    std::size_t best = line.start;
    int bestDistance = INT_MAX;
    for (std::size_t at = line.start;; at = nextGraphemeBoundary(text, at)) {
        int distance = std::abs(caretX(layout, at) - x);
        if (distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
        if (at >= end)
            break;
    }
    return best;
}

}  // namespace orv::ui::text
