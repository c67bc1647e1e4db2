#pragma once

#include <functional>

#include "ui/input/PointerInputScope.hpp"

namespace orv::ui::input {

// What a horizontal drag reports, in the element's coordinates. A drag that started ends with exactly one
// onDragEnd (release) or onDragCancel (another handler consumed it, or the gesture was cancelled).
struct HorizontalDragCallbacks {
    std::function<void(Offset)> onDragStart{};
    // The change (consumed by the detector after the call) and the horizontal movement in pixels.
    std::function<void(const PointerInputChange&, float)> onHorizontalDrag{};
    std::function<void()> onDragEnd{};
    std::function<void()> onDragCancel{};
};

// For each gesture: a press (consumed or not), then, once the pointer has moved horizontally past the view
// configuration's touch slop, a drag. The first onHorizontalDrag carries the movement beyond the slop.
platform::concurrent::Task<void> detectHorizontalDragGestures(PointerInputScope scope,
                                                              HorizontalDragCallbacks callbacks);

}  // namespace orv::ui::input
