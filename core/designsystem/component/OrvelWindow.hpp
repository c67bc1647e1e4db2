#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/designsystem/theme/OrvelColors.hpp"
#include "core/designsystem/theme/OrvelFrameStyle.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::core::designsystem::component {

// Where a window's title plate sits, in dp: `lift` is how far the plate's top lies above the frame's top edge
// (and the window's extra top padding), `inset` the extra top padding of the content inside the frame.
struct TitlePlate {
    ui::unit::Dp height;
    ui::unit::Dp lift;
    ui::unit::Dp inset;
    bool framed = false;
    bool operator==(const TitlePlate&) const = default;
};

// The plate of a window in `style` whose frame band is `band` dp deep, for a title line `lineHeight` dp high.
TitlePlate titlePlateOf(const theme::OrvelFrameStyle& style, ui::unit::Dp band, ui::unit::Dp lineHeight);

// The colours inside a window painted with `paint`, around which the colours are `outside`.
theme::OrvelColors paintedColors(const theme::FramePaint& paint, const theme::OrvelColors& outside);

struct OrvelWindowOptions {
    // None: no plate. An empty title still has one.
    std::optional<std::string> title{};
    // Default: the user's frame style (OrvelTheme::frameStyle).
    std::optional<theme::OrvelFrameStyle> style{};
    // Default: the style's content padding on all four sides.
    std::optional<ui::layout::PaddingValues> padding{};
};

// A framed window in a frame style, its title on a plate over the frame's top edge, its content a column from the
// top start. A painted style's own colours are provided to everything inside it. Composable.
void OrvelWindow(const ui::layout::Modifier& modifier, const OrvelWindowOptions& options,
                 const std::function<void()>& content, const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::core::designsystem::component
