#pragma once

#include "ui/graphics/Color.hpp"
#include "ui/input/Focus.hpp"

namespace orv::design::theme {

// The mark of the element the keyboard has reached: a frame of dashes in `color` just inside its edge, in whole
// dp cells as the pixel art is (one cell thick, two cells inset so a component's own border stays visible, dashes
// and gaps of two cells, every corner drawn).
ui::input::FocusMark orvelFocusMark(ui::graphics::Color color);

}  // namespace orv::design::theme
