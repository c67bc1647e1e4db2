#pragma once

#include <cstddef>
#include <string_view>

#include "ui/text/TextLayout.hpp"

namespace orv::ui::text {

// Where the caret goes and where a point lands in laid-out text. Offsets are UTF-16 units of the laid-out text.

// The line that shows `offset` (the last line for the end of the text).
std::size_t lineForOffset(const TextLayoutResult& layout, std::size_t offset);
// The x of a caret before the character at `offset`, in pixels from the layout's left edge: the pen position of
// that character's first glyph, or, at a line's end, the right edge of the line's last glyph (trailing spaces
// included). 0 for a line without glyphs.
int caretX(const TextLayoutResult& layout, std::size_t offset);
// The grapheme boundary of `text` (the laid-out text) whose caret is nearest to (x, y): on the line at that height
// (above the first line: the first; below the last: the last); a tie goes to the earlier boundary.
std::size_t offsetForPosition(const TextLayoutResult& layout, std::u16string_view text, int x, int y);

}  // namespace orv::ui::text
