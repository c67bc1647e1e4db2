#include "feature/apps/AppUpdatePrompt.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelDialog.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/apps/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::apps {

namespace component = design::component;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using namespace ui::unit::literals;

namespace {

platform::concurrent::Task<void> startCheck(AppUpdates* updates) {
    updates->check();
    co_return;
}

}  // namespace

std::string availableMessage(const core::apps::AppUpdate& update) {
    return update.version ? stringResource(Res::string::update_available(), *update.version)
                          : stringResource(Res::string::update_available_generic());
}

void NoBrowser(const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    component::OrvelText(stringResource(Res::string::apps_no_browser()), {},
                         {.style = OrvelTheme::typography().caption, .color = OrvelTheme::colors().accent});
}

void UpdateBanner(const core::apps::AppUpdate& update, bool noBrowser, const std::function<void()>& onUpdate,
                  const std::function<void()>& onLater, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    ui::layout::Column(modifier, [&] {
        ui::layout::Spacer(Modifier().height(8_dp));
        component::OrvelWindow(Modifier().fillMaxWidth(), {}, [&] {
            ui::layout::Row(Modifier().fillMaxWidth(),
                            {.horizontalArrangement = ui::layout::Arrangement::spacedBy(8_dp),
                             .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
                            [&] {
                                ui::layout::Column(Modifier().weight(1.f), [&] {
                                    component::OrvelText(availableMessage(update), {},
                                                         {.style = OrvelTheme::typography().label});
                                    if (noBrowser)
                                        NoBrowser();
                                });
                                component::OrvelButton(stringResource(Res::string::action_update()), onUpdate);
                                component::OrvelIconButton(component::PixelIcons::Close(),
                                                           stringResource(Res::string::action_later()), onLater);
                            });
        });
    });
}

void RequiredUpdateDialog(bool noBrowser, const std::function<void()>& onUpdate, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    component::OrvelDialog([] {}, stringResource(Res::string::action_update()), onUpdate, {},
                           {.title = stringResource(Res::string::update_required_title()), .dismissible = false},
                           [&] {
                               component::OrvelText(stringResource(Res::string::update_required_generic()));
                               if (noBrowser)
                                   NoBrowser();
                           });
}

void AppUpdatePrompt(AppUpdates& updates, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    ui::runtime::LaunchedEffect(&updates, startCheck(&updates));
    const std::optional<core::apps::AppUpdate> update = ui::lifecycle::collectAsState(updates.update()).value();
    if (!update)
        return;
    const ui::runtime::MutableState<bool>& noBrowser =
        ui::runtime::remember(ui::runtime::Keys(*update), [] { return ui::runtime::MutableState<bool>(false); });
    const std::function<void()>& onUpdate = ui::runtime::remember(ui::runtime::Keys(*update, &updates), [&] {
        return std::function<void()>([noBrowser, &updates] { noBrowser.setValue(!updates.openUpdate()); });
    });
    const std::function<void()>& onLater = ui::runtime::remember(
        ui::runtime::Keys(&updates), [&] { return std::function<void()>([&updates] { updates.later(); }); });
    if (update->required)
        RequiredUpdateDialog(noBrowser.value(), onUpdate);
    else
        UpdateBanner(*update, noBrowser.value(), onUpdate, onLater, modifier);
}

}  // namespace orv::feature::apps
