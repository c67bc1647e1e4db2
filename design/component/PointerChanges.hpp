#pragma once

#include "ui/input/PointerEvent.hpp"

namespace orv::design::component {

// The change of pointer `id` in `event`, or none when the event does not carry it (the pointer is gone).
inline const ui::input::PointerInputChange* changeOf(const ui::input::PointerEvent& event, ui::input::PointerId id) {
    for (const auto& change : event.changes) {
        if (change.id == id)
            return &change;
    }
    return nullptr;
}

}  // namespace orv::design::component
