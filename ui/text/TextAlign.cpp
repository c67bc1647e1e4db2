#include "ui/text/TextAlign.hpp"

#include <algorithm>

namespace orv::ui::text {

namespace {
// The line a glyph belongs to: the one whose text range holds its cluster (an ellipsis sits at its line's end).
const LineInfo* lineOf(const TextLayoutResult& layout, std::size_t cluster) {
    for (const LineInfo& line : layout.lines) {
        if ((cluster >= line.start && cluster < line.end) || (line.ellipsized && cluster == line.end))
            return &line;
    }
    return nullptr;
}
}  // namespace

TextLayoutResult alignLines(const TextLayoutResult& layout, TextAlign align, int boxWidth) {
    TextLayoutResult aligned = layout;
    aligned.width = std::max(layout.width, boxWidth);
    if (align == TextAlign::START)
        return aligned;
    auto shiftOf = [&](const LineInfo& line) {
        int space = std::max(0, boxWidth - line.width);
        return align == TextAlign::END ? space : space / 2;
    };
    for (PositionedGlyph& glyph : aligned.glyphs) {
        if (const LineInfo* line = lineOf(layout, glyph.cluster))
            glyph.x += shiftOf(*line);
    }
    return aligned;
}

}  // namespace orv::ui::text
