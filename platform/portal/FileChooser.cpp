#include "platform/portal/FileChooser.hpp"

#include <string_view>

namespace orv::platform::portal {

std::string parentWindowOf(std::optional<std::uint64_t> x11Window) {
    if (!x11Window)
        return "";
    static constexpr std::string_view HEX = "0123456789abcdef";
    std::string digits;
    std::uint64_t value = *x11Window;
    do {
        digits.insert(digits.begin(), HEX[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "x11:" + digits;
}

}  // namespace orv::platform::portal
