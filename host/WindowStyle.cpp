#include "host/WindowStyle.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace orv::host {

bool styleWindow(SDL_Window* window, bool dark) {
    if (window == nullptr)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    const char* variant = dark ? "dark" : "light";
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_GTK_THEME_VARIANT", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(variant), static_cast<int>(std::strlen(variant)));
    XFlush(display);
    return true;
}

}  // namespace orv::host
