#pragma once

#include "ui/layout/Modifier.hpp"
#include "ui/scroll/ScrollState.hpp"

namespace orv::ui::scroll {

struct ScrollOptions {
    // Whether drags, flings and the wheel scroll it (the state can always be moved by code).
    bool enabled = true;
};

// Makes the node's content scroll vertically (horizontally) in the node's bounds: the content is measured with an
// unbounded height (width), placed at -state.value() and clipped; the state learns its maximum (the content's size
// beyond the viewport). It scrolls by drags, flings and the wheel (see scrollable), contains the nodes that ask to
// be brought into view, and offers its range and a scroll action to semantics. Chain it where the viewport is:
// Modifier().fillMaxSize().then(verticalScroll(state)).
layout::Modifier verticalScroll(const ScrollState& state, ScrollOptions options = {});
layout::Modifier horizontalScroll(const ScrollState& state, ScrollOptions options = {});

}  // namespace orv::ui::scroll
