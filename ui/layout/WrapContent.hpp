#pragma once

#include "ui/layout/Alignment.hpp"
#include "ui/layout/Modifier.hpp"

namespace orv::ui::layout {

// Lets the content take its own width (or height, or both) whatever minimum comes in, and aligns it inside the
// space the constraints then give the wrapper (at least their minimum). With `unbounded` the content may also be
// wider (taller) than the maximum: it overflows from the aligned edge (START keeps it at the start edge) while the
// wrapper stays within the constraints. Chain them with then().
Modifier wrapContentWidth(HorizontalAlignment align = HorizontalAlignment::CENTER_HORIZONTALLY, bool unbounded = false);
Modifier wrapContentHeight(VerticalAlignment align = VerticalAlignment::CENTER_VERTICALLY, bool unbounded = false);
Modifier wrapContentSize(Alignment align = Alignment::CENTER, bool unbounded = false);

}  // namespace orv::ui::layout
