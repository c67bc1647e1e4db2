#include "core/designsystem/layout/OrvelBreakpoints.hpp"

#include <algorithm>
#include <cmath>

namespace orv::core::designsystem::layout {

ui::unit::Dp OrvelBreakpoints::listPaneWidth(ui::unit::Dp width) {
    if (std::isnan(width.value))
        return listPaneMaxWidth;
    return {std::clamp(width.value * listPaneFraction, listPaneMinWidth.value, listPaneMaxWidth.value)};
}

}  // namespace orv::core::designsystem::layout
