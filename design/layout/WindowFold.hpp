#pragma once

#include <optional>

#include "ui/runtime/CompositionLocal.hpp"
#include "ui/unit/Geometry.hpp"

namespace orv::design::layout {

// A rectangle in window pixels, edges as floats.
struct FoldRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const FoldRect&) const = default;
};

// The display's fold (a hinge, or the gap between two screens) as the host reports it, in the coordinates of a
// composable's bounds in the window. Only a separating fold moves layouts.
struct WindowFold {
    FoldRect bounds;
    // Runs from top to bottom, parting a left side from a right side.
    bool isVertical = false;
    bool isSeparating = false;
    bool operator==(const WindowFold&) const = default;
};

// Where a fold crosses a box, in pixels from the box's leading edge (left for a vertical fold, top for a
// horizontal one) to the fold's near and far edges.
struct FoldCrossing {
    float start = 0;
    float end = 0;
    bool isVertical = false;
    bool operator==(const FoldCrossing&) const = default;
};

// The fold the host reported last, none when it reported none or cleared it. A desktop window has no fold.
inline const ui::runtime::CompositionLocal<std::optional<WindowFold>> LocalWindowFold =
    ui::runtime::compositionLocalOf<std::optional<WindowFold>>([] { return std::optional<WindowFold>(); });

// Where `fold` crosses `box` (window pixels): none without a separating fold, for an empty box, for a fold beside
// the box, or when the fold leaves less than a quarter of the box on either side.
std::optional<FoldCrossing> foldCrossing(const std::optional<WindowFold>& fold, ui::unit::IntRect box);

}  // namespace orv::design::layout
