#pragma once

#include <functional>
#include <optional>

#include "design/layout/WindowFold.hpp"
#include "ui/layout/BoxWithConstraints.hpp"

namespace orv::design::layout {

using FoldAwareContent =
    std::function<void(const ui::layout::BoxWithConstraintsScope&, const std::optional<FoldCrossing>&)>;

// A box that sees its constraints and where the current fold (LocalWindowFold) crosses it. Its bounds in the window
// are known only once it has been placed, so its first composition passes none; it composes again with the
// crossing in the same frame, and again whenever that crossing changes: a box that moves (scrolled, resized)
// without changing it composes nothing. Composable.
void FoldAwareBox(const ui::layout::Modifier& modifier, const FoldAwareContent& content,
                  const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::layout
