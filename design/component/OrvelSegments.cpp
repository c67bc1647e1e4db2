#include "design/component/OrvelSegments.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/Layout.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"
#include "ui/semantics/GroupsAndProgress.hpp"

namespace orv::design::component {

using ui::graphics::Color;
using ui::layout::Modifier;
using namespace ui::unit::literals;

namespace {

// Lays out the row of segments (the first child) and the ellipsis (the second). A row wider than the space scrolls
// in the space less the ellipsis, which stands at the end the row is cut at: its end until the row is scrolled to
// it, then its start. A row that fits has the space to itself and its ellipsis lies outside the clip.
std::shared_ptr<ui::layout::MeasurePolicy> segmentsPolicy(ui::scroll::ScrollState scroll) {
    return ui::layout::measurePolicyOf([scroll](ui::layout::MeasureScope& scope,
                                                std::span<ui::layout::Measurable* const> children,
                                                const ui::unit::Constraints& c) {
        ui::layout::Placeable& ellipsis = children[1]->measure({0, ui::unit::Constraints::INFINITE, 0, c.maxHeight});
        const bool overflows = c.hasBoundedWidth() && children[0]->maxIntrinsicWidth(c.maxHeight) > c.maxWidth;
        const int cut = overflows ? std::min(ellipsis.width(), c.maxWidth) : 0;
        ui::layout::Placeable& row =
            children[0]->measure({std::max(0, c.minWidth - cut), c.maxWidth - cut, c.minHeight, c.maxHeight});
        const int width = std::max(c.minWidth, row.width() + cut);
        const int height = std::max(row.height(), std::min(ellipsis.height(), c.maxHeight));
        return scope.layout(width, height, [&, overflows, cut, width, height](ui::layout::PlacementScope& at) {
            const int ellipsisTop = (height - ellipsis.height()) / 2;
            if (!overflows) {
                at.place(row, 0, 0);
                at.place(ellipsis, width, ellipsisTop);
                return;
            }
            // Read while placing only: a scroll places again.
            const bool atTheEnd = scroll.value() >= scroll.maxValue();
            at.place(row, atTheEnd ? cut : 0, 0);
            at.place(ellipsis, atTheEnd ? 0 : width - cut, ellipsisTop);
        });
    });
}

}  // namespace

void OrvelSegments(const std::vector<std::string>& options, int selectedIndex, std::function<void(int)> onSelect,
                   const ui::layout::Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const theme::OrvelColors colors = theme::OrvelTheme::colors();
    const ui::foundation::TextStyle label = theme::OrvelTheme::typography().label;
    const ui::scroll::ScrollState& scroll = ui::scroll::rememberScrollState();
    const std::shared_ptr<ui::layout::MeasurePolicy>& policy =
        ui::runtime::remember([&scroll] { return segmentsPolicy(scroll); });
    ui::layout::Layout(modifier.fillMaxWidth().clip(), policy, [&] {
        ui::layout::Row(
            Modifier()
                .then(ui::scroll::horizontalScroll(scroll))
                .then(ui::semantics::selectableGroup())
                .then(ui::input::focusGroup(ui::input::FocusGroupAxis::HORIZONTAL, ui::input::FocusGroupTabStops::ONE)),
            {.horizontalArrangement = ui::layout::Arrangement::spacedBy(4_dp),
             .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
            [&] {
                for (std::size_t i = 0; i < options.size(); ++i) {
                    ui::runtime::key(i, [&] {
                        const int index = static_cast<int>(i);
                        const bool isSelected = index == selectedIndex;
                        const Modifier box =
                            Modifier()
                                .defaultMinSize(MinTouchSize, MinTouchSize)
                                .then(ui::input::selectable(isSelected, [onSelect, index] { onSelect(index); },
                                                            {.role = ui::layout::Role::RADIO_BUTTON}));
                        ui::layout::Box(box, {.contentAlignment = ui::layout::Alignment::CENTER}, [&] {
                            OrvelText(
                                options[i],
                                Modifier()
                                    .background(isSelected ? colors.text : Color::TRANSPARENT)
                                    .padding(8_dp, 4_dp),
                                {.style = label, .color = isSelected ? colors.surface : colors.textDim, .maxLines = 1});
                        });
                    });
                }
            });
        OrvelText("\u2026", Modifier().padding(4_dp, 0_dp), {.style = label, .color = colors.textDim, .maxLines = 1});
    });
}

}  // namespace orv::design::component
