#include "ui/graphics/Color.hpp"

#include <algorithm>
#include <cmath>

namespace orv::ui::graphics {

Color Color::withAlphaFactor(float factor) const {
    float a = std::clamp(factor, 0.f, 1.f) * static_cast<float>(alpha());
    return Color((argb & 0x00FFFFFFu) | (static_cast<uint32_t>(std::lround(a)) << 24));
}

}  // namespace orv::ui::graphics
