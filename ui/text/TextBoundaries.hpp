#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace orv::ui::text {

// Boundaries of user-perceived characters (grapheme clusters) and words, by ICU's rules for the root locale.
// Offsets are UTF-16 units into `text` (as PositionedGlyph::cluster and LineInfo count them); an offset past the
// end counts as the end. Thread affinity: any thread (each thread keeps its own ICU iterators).

// The grapheme boundary before `offset` (0 at the start) and the one after it (the length at the end).
std::size_t previousGraphemeBoundary(std::u16string_view text, std::size_t offset);
std::size_t nextGraphemeBoundary(std::u16string_view text, std::size_t offset);
// `offset` when it is a grapheme boundary, else the boundary before it: no character is split there.
std::size_t graphemeBoundaryAtOrBefore(std::u16string_view text, std::size_t offset);
// The start of the word before `offset`, passing over the spaces and punctuation between (0 when none).
std::size_t previousWordStart(std::u16string_view text, std::size_t offset);
// The end of the word after `offset`, passing over the spaces and punctuation between (the length when none).
std::size_t nextWordEnd(std::u16string_view text, std::size_t offset);
// The word-break segment holding `offset` (a word, or a run of spaces or punctuation); at the end, the last one.
std::pair<std::size_t, std::size_t> segmentAt(std::u16string_view text, std::size_t offset);

}  // namespace orv::ui::text
