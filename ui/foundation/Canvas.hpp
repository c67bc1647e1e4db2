#pragma once

#include <functional>

#include "ui/layout/DrawScope.hpp"
#include "ui/layout/Layout.hpp"
#include "ui/runtime/AnyKey.hpp"

namespace orv::ui::foundation {

// A node that is only a drawing surface: its size comes from `modifier` alone (nothing inside it), and drawing it
// runs `onDraw` with the node's size in pixels, clipped to the node's bounds.
void Canvas(const layout::Modifier& modifier, std::function<void(layout::DrawScope&)> onDraw,
            const runtime::Site& site = runtime::Site::current());

// As Canvas above, for a drawing that depends on nothing but `drawsBy` and the node's size: a recomposition that
// gives an equal key draws what was drawn, so the scene damages nothing for it (while the size stays).
void Canvas(const layout::Modifier& modifier, runtime::AnyKey drawsBy, std::function<void(layout::DrawScope&)> onDraw,
            const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::foundation
