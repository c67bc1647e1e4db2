#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/addons/AddOnProblem.hpp"
#include "core/addons/AddOnState.hpp"
#include "ui/resources/LocalizedResource.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::feature::settings {

// The pack's name in the current language: the text of the known pack whose id equals `id` exactly, else `id`
// itself. Composable.
std::string addOnName(const std::string& id);

// The text key that explains `problem` to the user. Every problem has its own.
const ui::resources::TextResource& problemMessage(core::addons::AddOnProblem problem);

// "12.3 MB" in the current language's unit labels and decimal mark. Composable.
std::string sizeText(std::int64_t bytes);

// The up to two lines under a pack's name: its work in progress or its download size, then its installed size.
// Composable.
std::vector<std::string> addOnSizes(const core::addons::AddOnState& state);

// The download bar's share: downloaded over total within 0..1; 0 without a total of at least one byte.
float downloadFraction(const core::addons::AddOnState& state);

// One pack: name and size lines, the control of its status (download button, progress bar with a cancel button
// under it given `onCancel`, spinner, uninstall button, or an installed label without `onUninstall`), the uninstall
// question when asked, and the last problem. Emitted into the caller's column. Composable.
void AddOnRow(const core::addons::AddOnState& state, std::function<void()> onInstall,
              std::function<void()> onUninstall = {}, std::function<void()> onCancel = {},
              const ui::runtime::Site& site = ui::runtime::Site::current());

// The modal question before an uninstall, without title: cancel, then uninstall; dismissing it cancels.
// Composable.
void UninstallQuestion(const std::string& name, std::function<void()> onConfirm, std::function<void()> onCancel,
                       const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::feature::settings
