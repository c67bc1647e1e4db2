#pragma once

#include <vector>

#include "design/theme/OrvelFrameStyle.hpp"
#include "ui/graphics/Color.hpp"
#include "ui/layout/DrawScope.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/unit/Geometry.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::theme {

// The cell of a frame's pixel grid: `borderWidth` in device pixels rounded half up, at least one pixel.
int frameUnit(ui::unit::Dp borderWidth, const ui::unit::Density& density);

// The depth in whole pixels that a frame drawn at `borderWidth` takes on each side: rings x unit (painted),
// 3 x unit (line, gap, line) or one unit. Content inside orvelFrame, and anything laid against the frame's inner
// edge (a window's title plate), starts there.
int frameBand(const OrvelFrameStyle& style, ui::unit::Dp borderWidth, const ui::unit::Density& density);

struct FrameRect {
    ui::unit::IntRect rect;
    ui::graphics::Color color;
    bool operator==(const FrameRect&) const = default;
};

// What drawOrvelFrame fills on an area of `size` pixels, in order. When every colour involved is opaque the
// rectangles are disjoint, so each pixel is written once (the rings, the gradient and the plain background are
// cut where something later covers them); otherwise they are the layers drawn over one another. A plain frame
// takes `background` and `border`; a painted one ignores them and draws in its paint's colours.
std::vector<FrameRect> frameRects(const OrvelFrameStyle& style, ui::graphics::Color background,
                                  ui::graphics::Color border, ui::unit::Dp borderWidth,
                                  const ui::unit::Density& density, ui::unit::IntSize size);

// Draws the frame over the scope's whole area.
void drawOrvelFrame(ui::layout::DrawScope& scope, const OrvelFrameStyle& style, ui::graphics::Color background,
                    ui::graphics::Color border, ui::unit::Dp borderWidth);

// `modifier` extended by the frame drawn behind the element over its full bounds, then the content inset by
// frameBand on all four sides. Callers pass the style's own borderWidth.
ui::layout::Modifier orvelFrame(const ui::layout::Modifier& modifier, const OrvelFrameStyle& style,
                                ui::graphics::Color background, ui::graphics::Color border, ui::unit::Dp borderWidth);

}  // namespace orv::design::theme
