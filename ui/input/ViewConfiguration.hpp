#pragma once

#include "ui/unit/Units.hpp"

namespace orv::ui::input {

// Distances and times that tell gestures apart.
struct ViewConfiguration {
    // How far a pointer moves before the movement counts as a drag rather than a tap.
    unit::Dp touchSlop{8.f};
    bool operator==(const ViewConfiguration&) const = default;
};

}  // namespace orv::ui::input
