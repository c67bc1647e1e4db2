#pragma once

#include "ui/layout/Modifier.hpp"

namespace orv::ui::layout {

// Sizes the content to width / height == `ratio` (> 0, std::invalid_argument otherwise) within the incoming
// constraints. Tried in order, each first only where the result fits the constraints: the maximum width, the
// maximum height, the minimum width, the minimum height (heights first when `matchHeightConstraintsFirst`); then
// the same without the fit. Without a usable bound the content keeps its own size. Chain it with then().
Modifier aspectRatio(float ratio, bool matchHeightConstraintsFirst = false);

}  // namespace orv::ui::layout
