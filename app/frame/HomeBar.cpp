#include "app/frame/HomeBar.hpp"

#include <algorithm>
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
                    ui::layout::Row(Modifier().fillMaxWidth(), row, [&] {
                        if (hasTabs)
                            Tabs(options, Modifier().weight(1.f));
                        else
                            ui::layout::Spacer(Modifier().weight(1.f));
                        Buttons(options);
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
