#include "design/component/OrvelSegments.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"
#include "ui/semantics/GroupsAndProgress.hpp"

namespace orv::design::component {

using ui::graphics::Color;
using ui::layout::Modifier;
using namespace ui::unit::literals;

void OrvelSegments(const std::vector<std::string>& options, int selectedIndex, std::function<void(int)> onSelect,
                   const ui::layout::Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const theme::OrvelColors colors = theme::OrvelTheme::colors();
    const ui::foundation::TextStyle label = theme::OrvelTheme::typography().label;
    const ui::scroll::ScrollState& scroll = ui::scroll::rememberScrollState();
    ui::layout::Row(
        modifier.fillMaxWidth()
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
                            Modifier().background(isSelected ? colors.text : Color::TRANSPARENT).padding(8_dp, 4_dp),
                            {.style = label, .color = isSelected ? colors.surface : colors.textDim, .maxLines = 1});
                    });
                });
            }
        });
}

}  // namespace orv::design::component
