#pragma once

#include "ui/graphics/Color.hpp"

namespace orv::ui::graphics {

// The colour a fraction `t` of the way from `start` to `stop`, interpolated in Oklab (perceptually even steps):
// both colours go from sRGB to linear light to Oklab, L, a, b and alpha move linearly with `t` clamped to 0..1, and
// the result comes back to sRGB, each channel rounded and clamped to 0..255.
Color lerp(Color start, Color stop, float t);

}  // namespace orv::ui::graphics
