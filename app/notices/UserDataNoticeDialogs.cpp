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

const ui::resources::TextResource& lostText(core::database::UserTable table) {
    switch (table) {
        case core::database::UserTable::FAVORITE_GAMES:
            return strings::user_data_lost_favorite_games();
        case core::database::UserTable::FAVORITE_TRACKS:
            return strings::user_data_lost_favorite_tracks();
        case core::database::UserTable::PLAY_HISTORY:
            return strings::user_data_lost_history();
        case core::database::UserTable::PLAYLIST:
            break;
    }
    return strings::user_data_lost_playlist();
}

}  // namespace

void UserDataNotice(const std::shared_ptr<UserDataNotices>& notices, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const auto state = ui::lifecycle::collectAsState(notices->status()->state());
        const auto acknowledged = ui::lifecycle::collectAsState(notices->acknowledged());
        const auto failedSaves = ui::lifecycle::collectAsState(notices->status()->failedSaves());
        const auto seenFailedSaves = ui::lifecycle::collectAsState(notices->acknowledgedFailedSaves());
        const auto mends = ui::lifecycle::collectAsState(notices->status()->mends());
        const auto seenMends = ui::lifecycle::collectAsState(notices->acknowledgedMends());
        if (UserDataNotices::shows(state.value(), acknowledged.value())) {
            UserDataUnavailableDialog([notices] { notices->acknowledge(); });
        } else if (UserDataNotices::showsMended(mends.value().count, seenMends.value())) {
            UserDataMendedDialog(mends.value().last,
                                 [notices, count = mends.value().count] { notices->acknowledgeMends(count); });
        } else if (UserDataNotices::showsNotSaved(failedSaves.value(), seenFailedSaves.value())) {
            UserDataNotSavedDialog(
                [notices, failed = failedSaves.value()] { notices->acknowledgeFailedSaves(failed); });
        }
    });
}

void UserDataMendedDialog(const core::database::UserDatabaseMend& mend, std::function<void()> onAcknowledge,
                          const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        component::OrvelDialog(
            onAcknowledge, ui::foundation::stringResource(strings::action_ok()), onAcknowledge, {},
            {.dismissible = false}, [&mend] {
                if (mend.notAllKept.empty()) {
                    component::OrvelText(ui::foundation::stringResource(strings::user_data_mended()));
                    return;
                }
                component::OrvelText(ui::foundation::stringResource(strings::user_data_mended_lost()));
                for (core::database::UserTable table : mend.notAllKept)
                    component::OrvelText("· " + ui::foundation::stringResource(lostText(table)));
            });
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
