#include "app/frame/HomeBar.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "app/resources/Res.hpp"
#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelTabs.hpp"
#include "design/component/OrvelText.hpp"
#include "design/layout/OrvelBreakpoints.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/BoxWithConstraints.hpp"
#include "ui/layout/Layout.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::app::frame {

namespace component = design::component;
namespace strings = app::resources::Res::string;
using design::component::PixelIcons;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using ui::unit::Dp;

namespace {

void Tabs(const HomeBarOptions& options, const Modifier& modifier) {
    std::vector<std::string> titles;
    for (HomeTab tab : options.tabs)
        titles.push_back(stringResource(titleOf(tab)));
    const auto at = std::find(options.tabs.begin(), options.tabs.end(), options.selectedTab);
    const int selected = at == options.tabs.end() ? -1 : static_cast<int>(at - options.tabs.begin());
    auto onSelect = [tabs = options.tabs, select = options.onTabSelected](int index) {
        if (select && index >= 0 && static_cast<size_t>(index) < tabs.size())
            select(tabs[static_cast<size_t>(index)]);
    };
    component::OrvelTabs(titles, selected, onSelect, modifier);
}

void Buttons(const HomeBarOptions& options) {
    if (options.onSearch)
        component::OrvelIconButton(PixelIcons::Search(), stringResource(strings::action_search()), options.onSearch);
    if (options.onApps)
        component::OrvelIconButton(PixelIcons::Grid(), stringResource(strings::action_apps()), options.onApps);
    if (options.onSettings)
        component::OrvelIconButton(PixelIcons::Gear(), stringResource(strings::action_settings()), options.onSettings);
    if (options.onCredits)
        component::OrvelIconButton(PixelIcons::Info(), stringResource(strings::action_credits()), options.onCredits);
}

// The wide bar's row: the buttons, composed first (so that Tab reaches them first, as in the narrow bar where they
// stand above the tabs), at the row's end, and the tabs, when there are any, in the width the buttons leave at its
// start; both centred on the row's height.
ui::layout::MeasureResult wideBarMeasure(ui::layout::MeasureScope& scope,
                                         std::span<ui::layout::Measurable* const> children,
                                         const ui::unit::Constraints& constraints) {
    using ui::unit::Constraints;
    const bool bounded = constraints.maxWidth != Constraints::INFINITE;
    ui::layout::Placeable& buttons = children[0]->measure({0, constraints.maxWidth, 0, constraints.maxHeight});
    ui::layout::Placeable* tabs = nullptr;
    if (children.size() > 1) {
        const int left = bounded ? std::max(0, constraints.maxWidth - buttons.width()) : Constraints::INFINITE;
        tabs = &children[1]->measure({bounded ? left : 0, left, 0, constraints.maxHeight});
    }
    const int width = bounded ? constraints.maxWidth : buttons.width() + (tabs ? tabs->width() : 0);
    const int height = constraints.constrainHeight(std::max(buttons.height(), tabs ? tabs->height() : 0));
    return scope.layout(constraints.constrainWidth(width), height, [&](ui::layout::PlacementScope& at) {
        if (tabs)
            at.placeRelative(*tabs, 0, (height - tabs->height()) / 2);
        at.placeRelative(buttons, width - buttons.width(), (height - buttons.height()) / 2);
    });
}

}  // namespace

void HomeBar(const HomeBarOptions& options, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        ui::layout::BoxWithConstraints(
            Modifier().fillMaxWidth().padding(Dp{0}, Dp{0}, Dp{0}, Dp{4}), {},
            [&](const ui::layout::BoxWithConstraintsScope& scope) {
                const bool hasTabs = !options.tabs.empty();
                // NaN and unbounded widths count as wide.
                const bool wide = !(scope.maxWidth.value < design::layout::OrvelBreakpoints::mediumMinWidth.value);
                const ui::layout::RowOptions row{.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY};
                if (wide) {
                    const auto& policy =
                        ui::runtime::remember([] { return ui::layout::measurePolicyOf(wideBarMeasure); });
                    ui::layout::Layout(Modifier().fillMaxWidth(), policy, [&] {
                        ui::layout::Row(Modifier(), row, [&] { Buttons(options); });
                        if (hasTabs)
                            Tabs(options, Modifier());
                    });
                    return;
                }
                ui::layout::Column(Modifier().fillMaxWidth(), [&] {
                    ui::layout::Row(Modifier().fillMaxWidth(), row, [&] {
                        component::OrvelText(stringResource(strings::app_name()),
                                             Modifier().weight(1.f).padding(Dp{4}, Dp{0}, Dp{0}, Dp{0}),
                                             {.style = design::theme::OrvelTheme::typography().heading, .maxLines = 1});
                        Buttons(options);
                    });
                    if (hasTabs)
                        Tabs(options, Modifier().fillMaxWidth());
                });
            });
    });
}

}  // namespace orv::app::frame
