#pragma once

#include <memory>
#include <optional>

#include "core/addons/AddOnRepository.hpp"
#include "core/preferences/CurrentPreferences.hpp"
#include "core/preferences/PreferencesRepository.hpp"
#include "core/userdata/ImportedMusicRepository.hpp"
#include "feature/settings/SettingsContract.hpp"
#include "platform/concurrent/AsyncMutex.hpp"
#include "platform/concurrent/Channel.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "services/favoritesbackup/FavoritesBackupRepository.hpp"
#include "ui/lifecycle/ViewModel.hpp"

namespace orv::feature::settings {

// The state holder behind the settings screen, the welcome dialog and the add-ons dialog: one SettingsState from
// the preferences, the imports, the add-on packs and the favourites backup, and every intent turned into a
// preference write, a removal, an add-on operation or a one-shot effect. Thread affinity: the main thread.
class SettingsViewModel : public ui::lifecycle::ViewModel {
  public:
    // Reads `current` once for the first state and, where packs are offered, asks `addOns` for their sizes. `io`
    // runs the blocking repository calls (the setters wait until the file is stored; a removal waits for a running
    // import).
    SettingsViewModel(std::shared_ptr<core::preferences::PreferencesRepository> preferences,
                      std::shared_ptr<core::userdata::ImportedMusicRepository> importedMusic,
                      std::shared_ptr<core::addons::AddOnRepository> addOns,
                      std::shared_ptr<orv::services::favoritesbackup::FavoritesBackupRepository> backup,
                      const core::preferences::CurrentPreferences& current, platform::concurrent::DispatcherPtr io);

    // Shared in the view model's scope while collected and 5 s after; made on first use, so only once the model
    // is in a store.
    const platform::concurrent::StateFlow<SettingsState>& state();
    // Each effect reaches one collector once; up to 64 wait for the next collector, more are dropped.
    platform::concurrent::Flow<SettingsEffect> effects() const { return effects_.receiveAsFlow(); }
    // Returns at once; jobs run on the view model's scope.
    void onIntent(const SettingsIntent& intent);

  private:
    void offer(SettingsEffect effect) const { effects_.trySend(effect); }

    std::shared_ptr<core::preferences::PreferencesRepository> preferences_;
    std::shared_ptr<core::userdata::ImportedMusicRepository> importedMusic_;
    std::shared_ptr<core::addons::AddOnRepository> addOns_;
    std::shared_ptr<orv::services::favoritesbackup::FavoritesBackupRepository> backup_;
    platform::concurrent::DispatcherPtr io_;
    SettingsState initial_;
    std::optional<platform::concurrent::StateFlow<SettingsState>> state_;
    platform::concurrent::Channel<SettingsEffect> effects_{64};
    // One step at a time, so two quick clicks make two steps rather than one read twice.
    std::shared_ptr<platform::concurrent::AsyncMutex> steps_ = std::make_shared<platform::concurrent::AsyncMutex>();
};

}  // namespace orv::feature::settings
