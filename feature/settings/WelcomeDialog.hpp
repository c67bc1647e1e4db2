#pragma once

#include <functional>
#include <memory>

#include "core/addons/AddOnRepository.hpp"
#include "feature/settings/SettingsContract.hpp"
#include "feature/settings/SettingsViewModel.hpp"
#include "ui/layout/Layout.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::feature::settings {

// The two steps of the first-run welcome: getting music, then choosing the look.
enum class WelcomeStep { MUSIC, LOOK };

// The first-run welcome over the view model, with the add-on notices of `addOns` inside it; the two choosers are
// called for the add-music buttons and every other effect is dropped. It ends by storing that the welcome was
// shown, after which the app stops composing it. Composable.
void WelcomeRoute(const std::shared_ptr<SettingsViewModel>& viewModel,
                  const std::shared_ptr<core::addons::AddOnRepository>& addOns, std::function<void()> onPickMusicFiles,
                  std::function<void()> onPickMusicFolder,
                  const ui::runtime::Site& site = ui::runtime::Site::current());

// The stateless dialog of the two steps; its Finish button and back (Escape) close it, a click outside does
// nothing, and the second step has a button back to the first. The step is saved with the screen. Composable.
void WelcomeDialog(const SettingsState& state, const IntentSink& onIntent, WelcomeStep initialStep = WelcomeStep::MUSIC,
                   const ui::layout::Content& snackbar = {},
                   const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::feature::settings
