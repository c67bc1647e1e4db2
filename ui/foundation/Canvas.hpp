#pragma once

#include <functional>

#include "ui/layout/DrawScope.hpp"
#include "ui/layout/Layout.hpp"

namespace orv::ui::foundation {

// A node that is only a drawing surface: its size comes from `modifier` alone (nothing inside it), and drawing it
// runs `onDraw` with the node's size in pixels, clipped to the node's bounds.
void Canvas(const layout::Modifier& modifier, std::function<void(layout::DrawScope&)> onDraw,
            const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::foundation
