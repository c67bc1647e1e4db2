#pragma once

#include <functional>
#include <optional>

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

// Where a drawing that reads a state would differ, for the state's value now, from the last one it made, in a
// canvas of the size given (from its top left); nullopt when that may be anywhere in it.
using ChangedArea = std::function<std::optional<unit::IntRect>(unit::IntSize)>;

// As Canvas above, for a drawing that reads a state and knows where a new value changes it: the scene draws and
// shows again only `changedArea` of the canvas for a new value (a value that changes no pixel, nothing).
void Canvas(const layout::Modifier& modifier, runtime::AnyKey drawsBy, std::function<void(layout::DrawScope&)> onDraw,
            ChangedArea changedArea, const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::foundation
