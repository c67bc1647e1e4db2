#include "ui/unit/Units.hpp"

#include <climits>

#include "ui/unit/Geometry.hpp"

namespace orv::ui::unit {

int roundHalfUp(float px) {
    if (std::isnan(px))
        return 0;
    float rounded = std::floor(px + 0.5f);
    if (rounded >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

namespace {
int shrink(int value, int by) {
    if (value == Constraints::INFINITE)
        return value;
    long long next = static_cast<long long>(value) - by;
    if (next < 0)
        return 0;
    if (next >= Constraints::INFINITE)
        return Constraints::INFINITE - 1;
    return static_cast<int>(next);
}
}  // namespace

Constraints Constraints::offset(int horizontal, int vertical) const {
    return {shrink(minWidth, horizontal), shrink(maxWidth, horizontal), shrink(minHeight, vertical),
            shrink(maxHeight, vertical)};
}

Constraints Constraints::constrain(const Constraints& outer) const {
    return {std::clamp(minWidth, outer.minWidth, outer.maxWidth), std::clamp(maxWidth, outer.minWidth, outer.maxWidth),
            std::clamp(minHeight, outer.minHeight, outer.maxHeight),
            std::clamp(maxHeight, outer.minHeight, outer.maxHeight)};
}

}  // namespace orv::ui::unit
