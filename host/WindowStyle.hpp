#pragma once

struct SDL_Window;

namespace orv::host {

// Asks the desktop to draw the window's decorations dark or light: the _GTK_THEME_VARIANT property ("dark" or
// "light") on X11; nothing on Wayland and elsewhere, where the compositor follows the desktop's own setting.
// Returns whether the property was set. Main thread.
bool styleWindow(SDL_Window* window, bool dark);

}  // namespace orv::host
