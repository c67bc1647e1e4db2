#include "design/layout/OrvelBreakpoints.hpp"

#include <algorithm>
#include <cmath>

namespace orv::design::layout {

ui::unit::Dp OrvelBreakpoints::listPaneWidth(ui::unit::Dp width) {
    if (std::isnan(width.value))
        return listPaneMaxWidth;
    return {std::clamp(width.value * listPaneFraction, listPaneMinWidth.value, listPaneMaxWidth.value)};
}

}  // namespace orv::design::layout
