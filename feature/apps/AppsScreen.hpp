#pragma once

#include "feature/apps/AppIcons.hpp"
#include "feature/apps/AppItem.hpp"
#include "feature/apps/AppsModel.hpp"
#include "feature/apps/AppsViewModel.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"

#include <functional>
#include <memory>
#include <string>

namespace orv::feature::apps {

// The maker's apps screen over its view model: follows the state while the host is started, sends Resumed on every
// resume (the first showing included) and calls the latest `onBack` on the model's NavigateBack. Composable.
void AppsRoute(const std::shared_ptr<AppsViewModel>& viewModel, const AppIcons& appIcons, std::function<void()> onBack,
               const ui::layout::Modifier& modifier = {}, const ui::runtime::Site& site = ui::runtime::Site::current());

// The stateless screen: a header with the back button and the title, then one window with the spinner (the screen
// does not scroll then), the failure text and retry, the empty text, or one row per app; over it the download
// confirmation and the notice, each while the state holds it. Composable.
void AppsScreen(const AppsState& state, const IntentHandler& onIntent, const AppIcons& appIcons,
                const ui::layout::Modifier& modifier = {},
                const ui::runtime::Site& site = ui::runtime::Site::current());

// The window's text instead of a list: a failure in the accent colour (the colour of errors), a note (an empty
// list, a list this build does not offer) in the text colour. Composable.
void Message(const std::string& text, bool failure, const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::feature::apps
