#include "design/layout/OrvelTwoPane.hpp"

#include <algorithm>

#include "design/layout/FoldAwareBox.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"

namespace orv::design::layout {

using ui::layout::Box;
using ui::layout::Modifier;
using ui::unit::Dp;

void OrvelTwoPane(const ui::layout::Content& first, const ui::layout::Content& second,
                  const ui::layout::Modifier& modifier, const OrvelTwoPaneOptions& options,
                  const ui::runtime::Site& site) {
    const float gap = options.gap.value;
    FoldAwareBox(
        modifier,
        [&](const ui::layout::BoxWithConstraintsScope& scope, const std::optional<FoldCrossing>& crossing) {
            float firstWidth, spacer;
            if (crossing && crossing->isVertical) {
                const auto density = static_cast<float>(ui::layout::LocalDensity.current().density);
                float start = crossing->start / density, end = crossing->end / density;
                firstWidth = std::max(0.f, start - gap * 0.5f);
                spacer = std::max(0.f, end - start + gap);
            } else {
                const float width = scope.maxWidth.value;
                float wanted =
                    options.firstPaneWidth ? options.firstPaneWidth(scope.maxWidth).value : (width - gap) * 0.5f;
                firstWidth = std::clamp(wanted, 0.f, std::max(0.f, width - gap));
                spacer = gap;
            }
            ui::layout::Row(Modifier().fillMaxSize(), [&] {
                Box(Modifier().width(Dp{firstWidth}).fillMaxHeight(), first);
                ui::layout::Spacer(Modifier().width(Dp{spacer}));
                Box(Modifier().weight(1.f).fillMaxHeight(), second);
            });
        },
        site);
}

}  // namespace orv::design::layout
