#pragma once

// How well text stands out from what it is drawn on: the contrast ratio of two colours from their relative
// luminance, the ratios text needs, and the strongest ratio a drawn text reaches against the fill beside it.
#include <algorithm>
#include <cmath>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/graphics/Color.hpp"
#include "ui/unit/Geometry.hpp"

namespace orv::design::component::testing {

// Text smaller than 24 px needs 4.5:1 against its fill; text that large 3:1.
inline constexpr double BODY_TEXT_CONTRAST = 4.5;
inline constexpr double LARGE_TEXT_CONTRAST = 3.0;

// The contrast ratio of two opaque colours (1 to 21).
inline double contrast(ui::graphics::Color a, ui::graphics::Color b) {
    const auto luminance = [](ui::graphics::Color c) {
        const auto channel = [](uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast of a pixel of `box` (a text's bounds) against the fill on its row just left of the box:
// the ratio of the text's own colour where it is drawn, whatever band of a gradient the row crosses.
inline double textContrast(const ComponentHost& host, ui::unit::IntRect box) {
    double best = 1.0;
    for (int y = box.top; y < box.bottom; ++y) {
        const ui::graphics::Color fill = host.pixel(box.left - 1, y);
        for (int x = box.left; x < box.right; ++x)
            best = std::max(best, contrast(host.pixel(x, y), fill));
    }
    return best;
}

}  // namespace orv::design::component::testing
