#pragma once

#include "ui/text/AnnotatedString.hpp"
#include "ui/text/TextStyle.hpp"

#include <climits>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace orv::ui::text {

class FontCollection;
class FontFace;

// What to lay out and within which bounds. Widths are whole pixels; INT_MAX means unbounded.
struct TextLayoutInput {
    AnnotatedString text{};
    TextStyle style{};
    int maxWidth = INT_MAX;
    // At least 1; lines past it are dropped (and the last kept one ends in an ellipsis with ELLIPSIS).
    int maxLines = INT_MAX;
    TextOverflow overflow = TextOverflow::CLIP;
    // False: lines break only at line feeds, and a line wider than maxWidth overflows.
    bool softWrap = true;

    bool operator==(const TextLayoutInput&) const = default;
};

// One glyph placed in the layout: its pen position on the baseline, in whole pixels from the layout's
// top-left corner, and the UTF-16 index of the character it draws (the ellipsis: the line's end).
struct PositionedGlyph {
    const FontFace* font = nullptr;
    unsigned glyphId = 0;
    int pixelSize = 0;
    int x = 0;
    int y = 0;
    std::size_t cluster = 0;

    bool operator==(const PositionedGlyph&) const = default;
};

// One line: its box (top and bottom in pixels), its baseline, the width of its ink without trailing white
// space, the UTF-16 range of the text it shows, and whether an ellipsis ends it.
struct LineInfo {
    int top = 0;
    int bottom = 0;
    int baseline = 0;
    int width = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    bool ellipsized = false;

    bool operator==(const LineInfo&) const = default;
};

struct TextLayoutResult {
    int width = 0;
    int height = 0;
    std::vector<LineInfo> lines{};
    std::vector<PositionedGlyph> glyphs{};
    // The widest word (the narrowest the text can be without breaking inside a word) and the widest
    // paragraph unbroken, in pixels.
    int minIntrinsicWidth = 0;
    int maxIntrinsicWidth = 0;
    // Lines were dropped by maxLines, or a line is wider than maxWidth.
    bool didOverflowHeight = false;
    bool didOverflowWidth = false;

    int firstBaseline() const { return lines.empty() ? 0 : lines.front().baseline; }
};

// Lays the text out: fonts per character along the chain (span font, style font, the collection's
// fallbacks), bidi runs, shaping, line breaks at ICU's line-break opportunities (inside a word only when
// the word alone is wider than the line), maxLines and the ellipsis. An empty text has one empty line
// of the style's height. Thread affinity: the collection's.
TextLayoutResult layoutText(const FontCollection& fonts, const TextLayoutInput& input);

// The code points of the text that no font of the chain (the style's font, then the fallbacks) draws.
std::vector<char32_t> uncoveredCharacters(const FontCollection& fonts, std::string_view text,
                                          std::span<const std::string_view> fontKeys);

}  // namespace orv::ui::text
