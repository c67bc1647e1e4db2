#include "design/layout/FoldAwareBox.hpp"

#include <memory>

#include "ui/layout/GloballyPositioned.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::layout {

using ui::runtime::MutableState;

// The box's bounds in the window are kept as a plain value: a box that moves (scrolled, resized) composes again
// only when the crossing the content sees changes, which the state below carries. The content computes the
// crossing from the current fold and the last bounds, so a new fold is seen at once.
void FoldAwareBox(const ui::layout::Modifier& modifier, const FoldAwareContent& content,
                  const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        auto bounds = ui::runtime::remember([] { return std::make_shared<std::optional<ui::unit::IntRect>>(); });
        auto crossing = ui::runtime::remember([] { return MutableState<std::optional<FoldCrossing>>(); });
        auto placed = modifier.then(ui::layout::onGloballyPositioned(
            [bounds, crossing, fold = LocalWindowFold.current()](const ui::layout::LayoutCoordinates& at) {
                *bounds = at.boundsInWindow;
                crossing.setValue(foldCrossing(fold, at.boundsInWindow));
            }));
        ui::layout::BoxWithConstraints(placed, {}, [&](const ui::layout::BoxWithConstraintsScope& scope) {
            crossing.value();
            std::optional<FoldCrossing> now;
            if (*bounds)
                now = foldCrossing(LocalWindowFold.current(), **bounds);
            content(scope, now);
        });
    });
}

}  // namespace orv::design::layout
