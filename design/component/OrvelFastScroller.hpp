#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/layout/Layout.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/lazy/LazyListState.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

inline constexpr ui::unit::Dp DefaultGutterWidth{12.f};
// The widest drawn bar, the thumb's length and the thickness of its grip lines.
inline constexpr ui::unit::Dp BarMaxWidth{8.f};
inline constexpr ui::unit::Dp ThumbLength{40.f};
inline constexpr ui::unit::Dp GripThickness{2.f};
// The label bubble: its gap to the gutter, its text's smallest width and its own largest width.
inline constexpr ui::unit::Dp LabelGap{8.f};
inline constexpr ui::unit::Dp LabelMinWidth{28.f};
inline constexpr ui::unit::Dp LabelMaxWidth{220.f};

// Whether a list of `itemSize`-pixel items is long enough for a thumb: more than four viewports of them.
bool isLong(const ui::lazy::LazyListLayoutInfo& info, float itemSize);
// How many items the viewport shows, a partly visible one by its visible share (items under a pixel not at all).
float itemsInViewport(const ui::lazy::LazyListLayoutInfo& info);
// The list's position in whole items, 0..1: 0 at the top (`atTop`), 1 at the end (`atEnd`), else the first visible
// item and its scrolled-off share over the items that do not fit.
float scrollFraction(const ui::lazy::LazyListLayoutInfo& info, bool atTop, bool atEnd);

struct OrvelFastScrollerOptions {
    // The strip at the right kept for the thumb; the content is inset by it.
    ui::unit::Dp gutterWidth = DefaultGutterWidth;
    // Each time a drag takes the thumb.
    std::function<void()> onDragStart{};
    // The bubble's text for an item a drag reaches; none hides the bubble.
    std::function<std::optional<std::string>(int index)> label{};
    // The thumb takes downs MinTouchSize from the right edge; false: in the gutter only.
    bool expandedTouch = true;
};

// A vertical list (`content`, driven by `state`) with a thumb in a gutter along its right edge, drawn only for a
// long list. Dragging the thumb moves the list to the item under the finger, one whole item at a time, and shows
// the item's label in a bubble beside the thumb. A down on the thumb in the gutter takes it at once; one beside the
// gutter (with `expandedTouch`) takes it after a vertical move past the touch slop and leaves it to the list after
// a sideways one. The list sees nothing of a drag the thumb took. Composable.
void OrvelFastScroller(const ui::lazy::LazyListState& state, const ui::layout::Modifier& modifier,
                       const OrvelFastScrollerOptions& options, const ui::layout::Content& content,
                       const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
