#pragma once

#include <functional>
#include <memory>
#include <string>

#include "feature/settings/SettingsContract.hpp"
#include "feature/settings/SettingsTexts.hpp"
#include "feature/settings/SettingsViewModel.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::feature::settings {

// The settings screen over its view model: draws the state and hands each one-shot effect to the latest of the
// callbacks (back, the music-file and music-folder choosers, favourites backup and restore); a callback left
// empty ignores its effect. Composable.
void SettingsRoute(const std::shared_ptr<SettingsViewModel>& viewModel, std::function<void()> onBack,
                   const ui::layout::Modifier& modifier = {}, std::function<void()> onPickMusicFiles = {},
                   std::function<void()> onPickMusicFolder = {}, std::function<void()> onBackUpFavorites = {},
                   std::function<void()> onRestoreFavorites = {},
                   const ui::runtime::Site& site = ui::runtime::Site::current());

// The stateless screen: a title row and the section windows in one scrolling column, in two panes from 600 dp of
// width. Composable.
void SettingsScreen(const SettingsState& state, const IntentSink& onIntent, const ui::layout::Modifier& modifier = {},
                    const ui::runtime::Site& site = ui::runtime::Site::current());

// A full-width row: `label` (up to two lines) taking the width `content` leaves, 8 dp before it. Composable.
void StepperRow(const std::string& label, const std::function<void()>& content,
                const ui::runtime::Site& site = ui::runtime::Site::current());

// The add-files and add-folder buttons and, while an import runs or after one, its status line; emitted into the
// caller's column. Composable.
void AddMusic(const SettingsState& state, const IntentSink& onIntent,
              const ui::runtime::Site& site = ui::runtime::Site::current());

// The status line of AddMusic: none without an import running or finished; a failure when the import stopped or
// found no file chooser.
std::optional<StatusText> importStatus(const SettingsState& state);
// The status line of the favourites backup: the running job, else the last outcome; none without either; a failure
// when the outcome is one.
std::optional<StatusText> backupStatus(const SettingsState& state);

}  // namespace orv::feature::settings
