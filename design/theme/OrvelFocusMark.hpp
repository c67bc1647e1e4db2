#pragma once

#include "ui/graphics/Color.hpp"
#include "ui/input/Focus.hpp"

namespace orv::design::theme {

// The mark of the element the keyboard has reached: a frame of dashes just inside its edge, in whole dp cells as
// the pixel art is (two cells inset so a component's own border shows outside it, dashes and gaps of two cells,
// every corner drawn). Each dash is two lines, one cell each: `outer` and, inside it, `inner`. Given two colours
// far apart (the scheme's text and surface), one of them stands out on whatever it lies over: a thick black
// border, a painted frame's own fill, an accent.
ui::input::FocusMark orvelFocusMark(ui::graphics::Color outer, ui::graphics::Color inner);

}  // namespace orv::design::theme
