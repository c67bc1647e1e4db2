#include "core/designsystem/layout/FoldAwareBox.hpp"

#include "ui/layout/GloballyPositioned.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::core::designsystem::layout {

using ui::runtime::MutableState;

void FoldAwareBox(const ui::layout::Modifier& modifier, const FoldAwareContent& content,
                  const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        auto bounds = ui::runtime::remember([] { return MutableState<std::optional<ui::unit::IntRect>>(); });
        auto placed = modifier.then(ui::layout::onGloballyPositioned(
            [bounds](const ui::layout::LayoutCoordinates& at) { bounds.setValue(at.boundsInWindow); }));
        ui::layout::BoxWithConstraints(placed, {}, [&](const ui::layout::BoxWithConstraintsScope& scope) {
            std::optional<FoldCrossing> crossing;
            if (const auto& box = bounds.value())
                crossing = foldCrossing(LocalWindowFold.current(), *box);
            content(scope, crossing);
        });
    });
}

}  // namespace orv::core::designsystem::layout
