#include "host/FoldReporting.hpp"

#include <algorithm>

namespace orv::host {

FoldReport foldReportOf(const DivisionRegion& region, double scale, int hingeStatus) {
    const double x = region.x + region.marginLeft;
    const double y = region.y + region.marginTop;
    const double width = region.width - (region.marginLeft + region.marginRight);
    const double height = region.height - (region.marginTop + region.marginBottom);
    return {.left = scale * std::min(x, x + width),
            .top = scale * std::min(y, y + height),
            .right = scale * std::max(x, x + width),
            .bottom = scale * std::max(y, y + height),
            .vertical = width <= height,
            .separating = hingeStatus == 2};
}

}  // namespace orv::host
