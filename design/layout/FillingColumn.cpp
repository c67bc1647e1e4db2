#include "design/layout/FillingColumn.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "ui/layout/BoxWithConstraints.hpp"
#include "ui/layout/LayoutId.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"

namespace orv::design::layout {

using ui::layout::Measurable;
using ui::layout::MeasureResult;
using ui::layout::MeasureScope;
using ui::layout::Modifier;
using ui::layout::Placeable;
using ui::unit::Constraints;

MeasureResult fillingMeasure(MeasureScope& scope, std::span<Measurable* const> children, const Constraints& constraints,
                             int viewportHeight, int gap) {
    const auto count = static_cast<int>(children.size());
    const int gaps = count > 1 ? gap * (count - 1) : 0;
    const Constraints child{0, constraints.maxWidth, 0, Constraints::INFINITE};
    std::optional<std::size_t> filler;
    for (std::size_t i = 0; i < children.size() && !filler; ++i) {
        if (ui::layout::hasLayoutId(*children[i], Fills{}))
            filler = i;
    }
    std::vector<Placeable*> placed(children.size(), nullptr);
    long long others = gaps;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i == filler)
            continue;
        placed[i] = &children[i]->measure(child);
        others += placed[i]->height();
    }
    if (filler) {
        // An unbounded viewport has nothing to fill: the filler keeps its own height.
        const long long least = viewportHeight == Constraints::INFINITE
                                    ? 0
                                    : std::max(0LL, static_cast<long long>(viewportHeight) - others);
        Constraints stretched = child;
        stretched.minHeight = static_cast<int>(least);
        placed[*filler] = &children[*filler]->measure(stretched);
    }
    int width = 0;
    long long height = gaps;
    for (Placeable* p : placed) {
        height += p->height();
        width = std::max(width, p->width());
    }
    const int layoutWidth = constraints.maxWidth == Constraints::INFINITE ? width : constraints.maxWidth;
    return scope.layout(
        constraints.constrainWidth(layoutWidth),
        constraints.constrainHeight(static_cast<int>(std::min<long long>(height, Constraints::INFINITE - 1))),
        [&](ui::layout::PlacementScope& at) {
            int y = 0;
            for (Placeable* p : placed) {
                at.placeRelative(*p, 0, y);
                y += p->height() + gap;
            }
        });
}

void FillingColumn(const Modifier& modifier, const ui::layout::Content& footer, const ui::layout::Content& content,
                   const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        ui::layout::Column(modifier, {.verticalArrangement = ui::layout::Arrangement::spacedBy(FillingGap)}, [&] {
            ui::layout::BoxWithConstraints(
                Modifier().fillMaxWidth().weight(1.f), {}, [&](const ui::layout::BoxWithConstraintsScope& box) {
                    const int viewport = box.constraints.maxHeight;
                    const auto& policy = ui::runtime::remember(ui::runtime::Keys(viewport), [viewport] {
                        return ui::layout::measurePolicyOf([viewport](MeasureScope& scope,
                                                                      std::span<Measurable* const> children,
                                                                      const Constraints& constraints) {
                            return fillingMeasure(scope, children, constraints, viewport, scope.roundToPx(FillingGap));
                        });
                    });
                    const ui::scroll::ScrollState scroll = ui::scroll::rememberScrollState();
                    ui::layout::Layout(Modifier().fillMaxWidth().then(ui::scroll::verticalScroll(scroll)), policy,
                                       content);
                });
            footer();
        });
    });
}

}  // namespace orv::design::layout
