#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv::ui::window::testing {

// What another X client (a connection of its own to $DISPLAY) reads of a window's "_GTK_THEME_VARIANT"; none
// when it is not set.
std::optional<std::string> themeVariantOf(std::uint64_t windowId);

}  // namespace orv::ui::window::testing
