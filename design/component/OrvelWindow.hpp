#pragma once

#include <optional>
#include <string>

#include "design/theme/OrvelColors.hpp"
#include "design/theme/OrvelFrameStyle.hpp"
#include "ui/layout/Layout.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// A screen's full-size column on the current background colour. A desktop window has no system bars or cut-outs,
// so only `padding` insets the content. Composable.
void OrvelScreen(const ui::layout::Modifier& modifier, const ui::layout::PaddingValues& padding,
                 const ui::layout::Content& content, const ui::runtime::Site& site = ui::runtime::Site::current());

struct OrvelWindowOptions {
    // A title plate on the frame's top edge, also for an empty title; none: no plate.
    std::optional<std::string> title{};
    // Default: the theme's frame style.
    std::optional<theme::OrvelFrameStyle> style{};
    // Default: the style's content padding on all four sides (a negative one throws std::invalid_argument
    // "Padding must be non-negative").
    std::optional<ui::layout::PaddingValues> padding{};
};

// A window framed in a frame style, its content a column. A painted style gives everything inside (frame, title
// and content) its own colours; the app scheme stays. Composable.
void OrvelWindow(const ui::layout::Modifier& modifier, const OrvelWindowOptions& options,
                 const ui::layout::Content& content, const ui::runtime::Site& site = ui::runtime::Site::current());

// A lighter box in a one-line square frame whatever the frame style, in the current surface and dimmed-text
// colours; its content a column, padded by 8 dp unless told otherwise. Composable.
void OrvelPanel(const ui::layout::Modifier& modifier, const std::optional<ui::layout::PaddingValues>& padding,
                const ui::layout::Content& content, const ui::runtime::Site& site = ui::runtime::Site::current());

// An empty 48 x 32 dp tile framed in `style` with the app scheme's colours (a painted style shows its own).
// Composable.
void OrvelFrameSample(const theme::OrvelFrameStyle& style, const ui::layout::Modifier& modifier = {},
                      const ui::runtime::Site& site = ui::runtime::Site::current());

// Where a window's title plate sits: `height`, how far its top rises above the frame (`lift`, also the window's
// extra top padding) and the content's extra inset below the frame's top (`inset`).
struct TitlePlate {
    ui::unit::Dp height;
    ui::unit::Dp lift;
    ui::unit::Dp inset;
    bool framed = false;
    bool operator==(const TitlePlate&) const = default;
};

// The plate of `style` for a title line `lineHeight` high, with the frame's drawn band `band` on each side.
TitlePlate titlePlate(const theme::OrvelFrameStyle& style, ui::unit::Dp lineHeight, ui::unit::Dp band);

// The colours inside a window of a painted style, whose paint gives all but the background.
theme::OrvelColors paintedWindowColors(const theme::FramePaint& paint, const theme::OrvelColors& outside);

// The panel's frame: one 1 dp line, square corners.
const theme::OrvelFrameStyle& panelFrameStyle();

}  // namespace orv::design::component
