#include "feature/settings/AddOnsDialog.hpp"

#include "design/component/OrvelDialog.hpp"
#include "feature/settings/AddOnRow.hpp"
#include "feature/settings/AddOnSnackbar.hpp"
#include "feature/settings/Res.hpp"
#include "feature/settings/RouteEffects.hpp"
#include "feature/settings/SettingsTexts.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"

namespace orv::feature::settings {
namespace {

namespace strings = resources::Res::string;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using namespace ui::unit::literals;

}  // namespace

void Scrolling(const ui::layout::Content& footer, const ui::layout::Content& content, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const ui::scroll::ScrollState scroll = ui::scroll::rememberScrollState();
        ui::layout::Box(Modifier().fillMaxWidth().weight(1.f, ui::layout::Fill::NO), [&] {
            ui::layout::Column(Modifier().fillMaxWidth().then(ui::scroll::verticalScroll(scroll)), content);
            ui::layout::Box(Modifier().align(ui::layout::Alignment::BOTTOM_CENTER), [&] {
                if (footer)
                    footer();
            });
        });
    });
}

void AddOnsDialog(const SettingsState& state, const IntentSink& onIntent, std::function<void()> onDismiss,
                  const ui::layout::Content& snackbar, const ui::runtime::Site& site) {
    design::component::OrvelDialog(
        onDismiss, stringResource(strings::action_close()), onDismiss, {},
        {.title = stringResource(strings::addons_title())},
        [&] {
            Scrolling(snackbar, [&] {
                Hint(stringResource(state.addOnsOffered ? strings::addons_hint() : strings::addons_not_offered()));
                for (const core::addons::AddOnState& pack : listedAddOns(state)) {
                    ui::runtime::key(pack.id, [&] {
                        ui::layout::Spacer(Modifier().height(8_dp));
                        AddOnRow(
                            pack, [onIntent, id = pack.id] { onIntent(intent::InstallAddOn{id}); },
                            [onIntent, id = pack.id] { onIntent(intent::UninstallAddOn{id}); },
                            [onIntent, id = pack.id] { onIntent(intent::CancelAddOn{id}); });
                    });
                }
            });
        },
        site);
}

void AddOnsRoute(const std::shared_ptr<SettingsViewModel>& viewModel,
                 const std::shared_ptr<core::addons::AddOnRepository>& addOns, std::function<void()> onDismiss,
                 const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const SettingsState state = ui::lifecycle::collectAsState(viewModel->state()).value();
        AddOnsDialog(state, rememberIntentSink(viewModel), std::move(onDismiss), [addOns] { AddOnSnackbar(addOns); });
    });
}

}  // namespace orv::feature::settings
