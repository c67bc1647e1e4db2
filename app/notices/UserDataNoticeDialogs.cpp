#include "app/notices/UserDataNoticeDialogs.hpp"

#include "app/resources/Res.hpp"
#include "design/component/OrvelDialog.hpp"
#include "design/component/OrvelText.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::app::notices {

namespace {

namespace component = design::component;
namespace strings = app::resources::Res::string;

}  // namespace

void UserDataNotice(const std::shared_ptr<UserDataNotices>& notices, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const auto state = ui::lifecycle::collectAsState(notices->status()->state());
        const auto acknowledged = ui::lifecycle::collectAsState(notices->acknowledged());
        const auto failedSaves = ui::lifecycle::collectAsState(notices->status()->failedSaves());
        const auto seenFailedSaves = ui::lifecycle::collectAsState(notices->acknowledgedFailedSaves());
        if (UserDataNotices::shows(state.value(), acknowledged.value())) {
            UserDataUnavailableDialog([notices] { notices->acknowledge(); });
        } else if (UserDataNotices::showsNotSaved(failedSaves.value(), seenFailedSaves.value())) {
            UserDataNotSavedDialog(
                [notices, failed = failedSaves.value()] { notices->acknowledgeFailedSaves(failed); });
        }
    });
}

void UserDataNotSavedDialog(std::function<void()> onAcknowledge, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        component::OrvelDialog(onAcknowledge, ui::foundation::stringResource(strings::action_ok()), onAcknowledge, {},
                               {.dismissible = false}, [] {
                                   component::OrvelText(ui::foundation::stringResource(strings::user_data_not_saved()));
                               });
    });
}

void UserDataUnavailableDialog(std::function<void()> onAcknowledge, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        component::OrvelDialog(
            onAcknowledge, ui::foundation::stringResource(strings::action_ok()), onAcknowledge, {},
            {.dismissible = false},
            [] { component::OrvelText(ui::foundation::stringResource(strings::user_data_unavailable())); });
    });
}

void OtherWindowNotice(const std::shared_ptr<OtherWindowNotices>& notices, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const auto state = ui::lifecycle::collectAsState(notices->state());
        // One acknowledgement of this notice, kept across recompositions.
        const auto& acknowledge =
            ui::runtime::remember([notices] { return std::function<void()>([notices] { notices->acknowledge(); }); });
        OtherWindowDialog(
            state.value(), [notices] { notices->reload(); }, acknowledge);
    });
}

void OtherWindowDialog(OtherWindowState state, std::function<void()> onReload, std::function<void()> onAcknowledge,
                       const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        switch (state) {
            case OtherWindowState::NONE:
                return;
            case OtherWindowState::WITHOUT:
                component::OrvelDialog(
                    onAcknowledge, ui::foundation::stringResource(strings::action_reload()), onReload, {},
                    {.dismissText = ui::foundation::stringResource(strings::action_ok()), .dismissible = false},
                    [] { component::OrvelText(ui::foundation::stringResource(strings::other_window_without())); });
                return;
            case OtherWindowState::HANDED_OVER:
                component::OrvelDialog(
                    [] {}, ui::foundation::stringResource(strings::action_reload()), onReload, {},
                    {.dismissible = false},
                    [] { component::OrvelText(ui::foundation::stringResource(strings::other_window_handed_over())); });
                return;
        }
    });
}

}  // namespace orv::app::notices
