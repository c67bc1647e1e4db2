#pragma once

#include "ui/layout/Layout.hpp"
#include "ui/layout/Measurable.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::design::layout {

// The layout id of the one child of FillingColumn's content that is stretched: Modifier().then(layoutId(Fills{})).
struct Fills {
    bool operator==(const Fills&) const = default;
};

// The gap between FillingColumn's area and its footer, and between the children of its area.
inline constexpr ui::unit::Dp FillingGap{12.f};

// How FillingColumn's area lays its children out in a viewport `viewportHeight` px high (Constraints::INFINITE
// when unbounded): stacked with `gap` px between them, each at its own height, but the first child marked Fills
// at least as high as the viewport leaves after the others and the gaps (none when unbounded), so that a short
// content fills the viewport exactly and a tall one scrolls.
ui::layout::MeasureResult fillingMeasure(ui::layout::MeasureScope& scope,
                                         std::span<ui::layout::Measurable* const> children,
                                         const ui::unit::Constraints& constraints, int viewportHeight, int gap);

// A column of a scrolling area over `footer`, 12 dp apart: the area takes the height the footer leaves, and its
// child marked Fills stretches to what is left in it, so that a window there meets the footer. Composable.
void FillingColumn(const ui::layout::Modifier& modifier, const ui::layout::Content& footer,
                   const ui::layout::Content& content, const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::layout
