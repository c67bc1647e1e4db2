// Apart from the tests: Xlib's headers define macros that clash with ordinary names.
#include "ui/window/tests/X11PropertyReader.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orv::ui::window::testing {

std::optional<std::string> themeVariantOf(std::uint64_t windowId) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> value;
    if (XGetWindowProperty(display, static_cast<::Window>(windowId), XInternAtom(display, "_GTK_THEME_VARIANT", False),
                           0, 64, False, XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == 0 &&
        data != nullptr && format == 8)
        value = std::string(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(display);
    return value;
}

std::vector<std::uint32_t> serverPixelsOf(std::uint64_t windowId, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    std::vector<std::uint32_t> colors;
    if (XImage* image = XGetImage(display, static_cast<::Window>(windowId), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        colors.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                colors.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return colors;
}

}  // namespace orv::ui::window::testing
