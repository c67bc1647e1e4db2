#pragma once

#include <functional>

#include "ui/layout/Layout.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::layout {

struct OrvelTwoPaneOptions {
    ui::unit::Dp gap{12.f};
    // The first pane's width for the available width; none: half of what the gap leaves.
    std::function<ui::unit::Dp(ui::unit::Dp)> firstPaneWidth{};
};

// Two panes side by side, filling the available size. A separating vertical fold across the layout puts the
// panes on its two sides, half a gap clear of it; otherwise the first pane takes the width rule's share, kept
// within 0 and what the gap leaves (0 when the layout is narrower than the gap), and the second the rest after
// the gap. Composable.
void OrvelTwoPane(const ui::layout::Content& first, const ui::layout::Content& second,
                  const ui::layout::Modifier& modifier = {}, const OrvelTwoPaneOptions& options = {},
                  const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::layout
