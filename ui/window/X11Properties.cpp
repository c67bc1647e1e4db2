// Kept apart from the window: Xlib's headers define macros (None, Bool, Status) that clash with ordinary names.
#include "ui/window/X11Properties.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

namespace orv::ui::window {

namespace {

std::optional<SDL_SysWMinfo> x11InfoOf(SDL_Window* window) {
    if (window == nullptr)
        return std::nullopt;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return info;
}

}  // namespace

std::optional<std::uint64_t> x11WindowOf(SDL_Window* window) {
    const auto info = x11InfoOf(window);
    if (!info)
        return std::nullopt;
    return static_cast<std::uint64_t>(info->info.x11.window);
}

std::optional<int> x11ConnectionOf(SDL_Window* window) {
    const auto info = x11InfoOf(window);
    if (!info)
        return std::nullopt;
    return ConnectionNumber(info->info.x11.display);
}

void setX11ThemeVariant(SDL_Window* window, bool dark) {
    const auto info = x11InfoOf(window);
    if (!info)
        return;
    Display* display = info->info.x11.display;
    const char* variant = dark ? "dark" : "light";
    XChangeProperty(display, info->info.x11.window, XInternAtom(display, "_GTK_THEME_VARIANT", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(variant), static_cast<int>(std::strlen(variant)));
    XFlush(display);
}

}  // namespace orv::ui::window
