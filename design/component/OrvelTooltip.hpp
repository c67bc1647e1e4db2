#pragma once

#include <cstdint>
#include <string>

#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::design::component {

// How long the mouse rests on an element before its tooltip shows.
inline constexpr std::int64_t TooltipDelayMs = 600;

// Whether the mouse is over an element with no button held: set by tooltipHover, read by OrvelTooltip.
using TooltipHovering = ui::runtime::MutableState<bool>;

// The hover state of one element, kept with the composition. Composable.
TooltipHovering rememberTooltipHovering();

// Follows the mouse over the element it is put on: hovering from a move with no button held, not any more after a
// press, a release, a wheel turn or the mouse leaving it.
ui::layout::Modifier tooltipHover(TooltipHovering hovering);

// A small label with `text` under the element around this call site (a MinTouchSize high one), once the mouse has
// hovered over it for TooltipDelayMs, until the hover ends. It takes no input and no focus. Composable.
void OrvelTooltip(const std::string& text, TooltipHovering hovering,
                  const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
