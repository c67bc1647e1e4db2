#pragma once

#include <functional>
#include <optional>
#include <string>

#include "design/component/PixelIcon.hpp"
#include "design/theme/OrvelFrameStyle.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// The smallest width and height of every touchable control.
inline constexpr ui::unit::Dp MinTouchSize{48.f};

// The plain frame of the buttons: a 2 dp border with one pixel step cut from each corner, filled with the colour
// the button passes. It never follows the user's window frame.
const theme::OrvelFrameStyle& ButtonFrameStyle();

struct OrvelButtonOptions {
    // False ignores taps and dims the border and the content.
    bool enabled = true;
    // Drawn 16 dp square before the text.
    const PixelIcon* icon = nullptr;
    // None: an ordinary button; true or false: an option button with that selected state (true draws inverted).
    std::optional<bool> selected{};
};

// The framed text button: at least MinTouchSize square, text and icon 8 dp apart and centred as a group, inverted
// (`text` fill, `surface` content) while pressed or selected. Composable.
void OrvelButton(const std::string& text, std::function<void()> onClick, const ui::layout::Modifier& modifier = {},
                 const OrvelButtonOptions& options = {}, const ui::runtime::Site& site = ui::runtime::Site::current());

struct OrvelIconButtonOptions {
    // False ignores taps and dims the icon.
    bool enabled = true;
    // The icon in the accent colour (an active mode, a favourite).
    bool selected = false;
    // The accessibility state (a mode's on or off).
    std::optional<std::string> stateDescription{};
    ui::unit::Dp iconSize{24.f};
    // The button frame around it; otherwise nothing shows but the icon, and the fill while pressed.
    bool framed = false;
};

// A MinTouchSize square (a size the caller's modifier gives wins) showing one icon, described by
// `contentDescription`, which also shows as a tooltip under it while the mouse rests on it (OrvelTooltip). Pressed
// it fills with `text` and draws the icon in `surface`. Composable.
void OrvelIconButton(const PixelIcon& icon, const std::string& contentDescription, std::function<void()> onClick,
                     const ui::layout::Modifier& modifier = {}, const OrvelIconButtonOptions& options = {},
                     const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
