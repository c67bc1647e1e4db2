#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::ui::window::testing {

// What another X client (a connection of its own to $DISPLAY) reads of a window's "_GTK_THEME_VARIANT"; none
// when it is not set.
std::optional<std::string> themeVariantOf(std::uint64_t windowId);

// The colours (0xRRGGBB, row by row) the X server shows in the top left `width` x `height` pixels of a window, read
// over a connection of its own; empty when the server or the window cannot be reached.
std::vector<std::uint32_t> serverPixelsOf(std::uint64_t windowId, int width, int height);

}  // namespace orv::ui::window::testing
