#pragma once

#include <cstdint>
#include <optional>

struct SDL_Window;

namespace orv::ui::window {

// The X11 id of an SDL window; none when SDL does not run it on X11.
std::optional<std::uint64_t> x11WindowOf(SDL_Window* window);

// The file descriptor of the connection to the X server an SDL window runs on; none when SDL does not run it on X11.
std::optional<int> x11ConnectionOf(SDL_Window* window);

// Sets "_GTK_THEME_VARIANT" ("dark" or "light", UTF8_STRING) on an SDL window that runs on X11; does nothing
// for any other.
void setX11ThemeVariant(SDL_Window* window, bool dark);

}  // namespace orv::ui::window
