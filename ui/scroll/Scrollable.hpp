#pragma once

#include <memory>
#include <optional>

#include "ui/input/Interaction.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/scroll/ScrollableState.hpp"

namespace orv::ui::scroll {

// How far one wheel notch scrolls.
inline constexpr unit::Dp WHEEL_NOTCH{48.f};

struct ScrollableOptions {
    bool enabled = true;
    // Moves the state against the pointer's direction (content that starts at the end).
    bool reverseDirection = false;
    // Receives DRAG_START, then DRAG_STOP or DRAG_CANCEL, for each drag.
    std::optional<input::MutableInteractionSource> interactionSource{};
};

// Scrolls `state` by drags, flings and the wheel on one axis:
// - A press while a scroll of the state runs (a fling) stops it and is consumed, so the content under it is not
//   clicked. A drag starts once the pointer moved past the touch slop along the axis (moves across it are left to
//   others) and scrolls by the movement beyond the slop; the release flings with the pointer's velocity, slowing
//   down by exponential decay until it rests or meets an end.
// - A wheel notch scrolls WHEEL_NOTCH; with shift held, vertical notches count as horizontal. The innermost
//   scrollable under the pointer that can still move that way takes it; otherwise it passes outwards.
// Chain it: modifier.then(scrollable(...)). Call it while composing (the fling runs on the composition's frames).
layout::Modifier scrollable(std::shared_ptr<ScrollableState> state, Orientation orientation,
                            ScrollableOptions options = {});

}  // namespace orv::ui::scroll
