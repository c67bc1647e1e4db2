#pragma once

#include "ui/text/TextLayout.hpp"

namespace orv::ui::text {

// Where each line sits across the width of the box that shows the text (left to right for now).
enum class TextAlign { START, CENTER, END };

// The layout with every line moved across a box `boxWidth` pixels wide: START leaves it as it is, CENTER splits
// the space left of a line evenly (an odd pixel goes to the right), END puts the line's end at the box's right
// edge. A line wider than the box stays at the start. The result is at least as wide as the box.
TextLayoutResult alignLines(const TextLayoutResult& layout, TextAlign align, int boxWidth);

}  // namespace orv::ui::text
