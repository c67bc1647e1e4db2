#pragma once

#include <functional>
#include <memory>

#include "app/notices/OtherWindowNotices.hpp"
#include "app/notices/UserDataNotices.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::app::notices {

// The user-data notice over everything while `notices` says it shows, else the notice of a mended file, else that of
// a refused change while there is one; its button acknowledges it. Composable.
void UserDataNotice(const std::shared_ptr<UserDataNotices>& notices,
                    const ui::runtime::Site& site = ui::runtime::Site::current());

// "Your favorites, history and playlist cannot be saved" with one OK button calling `onAcknowledge`; back and a
// click outside do not close it. Composable.
void UserDataUnavailableDialog(std::function<void()> onAcknowledge,
                               const ui::runtime::Site& site = ui::runtime::Site::current());

// "Your favorites, history and playlist were damaged ... repaired", with the kinds `mend` could not keep in full
// listed below, and one OK button calling `onAcknowledge`; back and a click outside do not close it. Composable.
void UserDataMendedDialog(const core::database::UserDatabaseMend& mend, std::function<void()> onAcknowledge,
                          const ui::runtime::Site& site = ui::runtime::Site::current());

// "That change could not be saved" with one OK button calling `onAcknowledge`; back and a click outside do not close
// it. Composable.
void UserDataNotSavedDialog(std::function<void()> onAcknowledge,
                            const ui::runtime::Site& site = ui::runtime::Site::current());

// The other-window notice of `notices`' state. Composable.
void OtherWindowNotice(const std::shared_ptr<OtherWindowNotices>& notices,
                       const ui::runtime::Site& site = ui::runtime::Site::current());

// NONE: nothing. WITHOUT: the text, OK (acknowledges) and Reload. HANDED_OVER: the text and only Reload. Neither
// closes on back or a click outside. Composable.
void OtherWindowDialog(OtherWindowState state, std::function<void()> onReload, std::function<void()> onAcknowledge,
                       const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::app::notices
