#pragma once

#include <functional>

#include "ui/layout/Box.hpp"

namespace orv::ui::layout {

// The constraints a BoxWithConstraints was measured with, in pixels and dp (an unbounded maximum is infinite dp).
struct BoxWithConstraintsScope {
    unit::Constraints constraints;
    unit::Dp minWidth{};
    unit::Dp maxWidth{};
    unit::Dp minHeight{};
    unit::Dp maxHeight{};
};

// A Box whose content sees the incoming constraints. Its content is composed once the box has been measured: the
// first layout records the constraints and the scene recomposes in the same frame (and again whenever they change).
void BoxWithConstraints(const Modifier& modifier, const BoxOptions& options,
                        const std::function<void(const BoxWithConstraintsScope&)>& content,
                        const Site& site = Site::current());

}  // namespace orv::ui::layout
