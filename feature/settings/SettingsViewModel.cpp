#include "feature/settings/SettingsViewModel.hpp"

#include <algorithm>

#include "platform/concurrent/First.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/StateIn.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "platform/lang/Overloaded.hpp"

// Design note. The state is built on the first call of state(): a stateIn over one combine of four flows (the
// stored preferences, the three import flows, the add-on states, the four backup flows), on the main dispatcher,
// starting from the state made in the constructor. Intents that write run as jobs on the view model's scope: each
// awaits its repository call on the IO pool, so the main thread never waits for a file. Steps of the track length
// and the fade hold steps_ from reading the stored value to storing the new one.

namespace orv::feature::settings {
namespace {

namespace concurrent = platform::concurrent;
using concurrent::Task;
using concurrent::withContext;
using core::preferences::PreferencesRepository;
using core::preferences::UserPreferences;

struct Imported {
    std::vector<core::userdata::ImportedFile> files;
    std::optional<core::userdata::ImportOutcome> lastOutcome;
    bool busy = false;
    bool operator==(const Imported&) const = default;
};

struct Backup {
    std::int32_t favoriteCount = 0;
    std::optional<orv::services::favoritesbackup::BackupWork> working;
    std::optional<orv::services::favoritesbackup::BackupOutcome> lastOutcome;
    std::int64_t endedJobs = 0;
    bool operator==(const Backup&) const = default;
};

constexpr std::int64_t TRACK_LENGTH_STEP_MS = 30000;
constexpr std::int64_t FADE_STEP_MS = 1000;

enum class Stepped { TRACK_LENGTH, FADE };

Task<void> step(std::shared_ptr<PreferencesRepository> preferences, std::shared_ptr<concurrent::AsyncMutex> steps,
                concurrent::DispatcherPtr io, Stepped what, std::int32_t count) {
    const concurrent::AsyncMutex::Guard turn = co_await steps->lock();
    const UserPreferences stored = co_await concurrent::first(preferences->preferences());
    if (what == Stepped::TRACK_LENGTH) {
        const std::int64_t next =
            std::clamp(stored.defaultTrackLengthMs + std::int64_t{count} * TRACK_LENGTH_STEP_MS,
                       core::preferences::MIN_TRACK_LENGTH_MS, core::preferences::MAX_TRACK_LENGTH_MS);
        co_await withContext(io, [preferences, next] { preferences->setDefaultTrackLengthMs(next); });
    } else {
        const std::int64_t next = std::clamp(stored.defaultFadeMs + std::int64_t{count} * FADE_STEP_MS,
                                             core::preferences::MIN_FADE_MS, core::preferences::MAX_FADE_MS);
        co_await withContext(io, [preferences, next] { preferences->setDefaultFadeMs(next); });
    }
}

// Runs one blocking repository call on `io`.
Task<void> call(concurrent::DispatcherPtr io, std::function<void()> work) {
    co_await withContext(io, std::move(work));
}

}  // namespace

SettingsViewModel::SettingsViewModel(std::shared_ptr<PreferencesRepository> preferences,
                                     std::shared_ptr<core::userdata::ImportedMusicRepository> importedMusic,
                                     std::shared_ptr<core::addons::AddOnRepository> addOns,
                                     std::shared_ptr<orv::services::favoritesbackup::FavoritesBackupRepository> backup,
                                     const core::preferences::CurrentPreferences& current, concurrent::DispatcherPtr io)
    : preferences_(std::move(preferences)),
      importedMusic_(std::move(importedMusic)),
      addOns_(std::move(addOns)),
      backup_(std::move(backup)),
      io_(std::move(io)),
      initial_(toSettingsState(current.preferences().value().value_or(UserPreferences{}), {}, std::nullopt, false,
                               addOns_->states().value(), 0, backup_->working().value(),
                               backup_->lastOutcome().value())) {
    // The backup's status as it stands, so that a screen opened after a job finds its outcome there from the start.
    initial_.backupJobsEnded = backup_->endedJobs().value();
    initial_.addOnsOffered = addOns_->offered();
    if (initial_.addOnsOffered)
        addOns_->lookUpSizes();
}

const concurrent::StateFlow<SettingsState>& SettingsViewModel::state() {
    if (!state_) {
        const concurrent::Flow<Imported> imported =
            concurrent::combine(importedMusic_->files(), importedMusic_->lastOutcome(), importedMusic_->busy(),
                                [](const std::vector<core::userdata::ImportedFile>& files,
                                   const std::optional<core::userdata::ImportOutcome>& outcome, bool busy) {
                                    return Imported{files, outcome, busy};
                                });
        const concurrent::Flow<Backup> backup = concurrent::combine(
            backup_->favoriteCount(),
            concurrent::Flow<std::optional<orv::services::favoritesbackup::BackupWork>>(backup_->working()),
            concurrent::Flow<std::optional<orv::services::favoritesbackup::BackupOutcome>>(backup_->lastOutcome()),
            concurrent::Flow<std::int64_t>(backup_->endedJobs()),
            [](std::int32_t count, const std::optional<orv::services::favoritesbackup::BackupWork>& working,
               const std::optional<orv::services::favoritesbackup::BackupOutcome>& outcome, std::int64_t ended) {
                return Backup{count, working, outcome, ended};
            });
        const concurrent::Flow<SettingsState> combined =
            concurrent::combine(preferences_->preferences(), imported,
                                concurrent::Flow<std::vector<core::addons::AddOnState>>(addOns_->states()), backup,
                                [offered = initial_.addOnsOffered](
                                    const UserPreferences& stored, const Imported& imports,
                                    const std::vector<core::addons::AddOnState>& packs, const Backup& favorites) {
                                    SettingsState state = toSettingsState(stored, imports.files, imports.lastOutcome,
                                                                          imports.busy, packs, favorites.favoriteCount,
                                                                          favorites.working, favorites.lastOutcome);
                                    state.addOnsOffered = offered;
                                    state.backupJobsEnded = favorites.endedJobs;
                                    return state;
                                });
        state_.emplace(concurrent::stateIn(combined, viewModelScope(),
                                           concurrent::SharingStarted::WhileSubscribed(5000), initial_));
    }
    return *state_;
}

void SettingsViewModel::onIntent(const SettingsIntent& intent) {
    auto& scope = viewModelScope();
    const auto& prefs = preferences_;
    const auto write = [&](std::function<void()> work) { scope.launch(call(io_, std::move(work))); };
    std::visit(
        platform::lang::Overloaded{
            [&](const intent::SelectTheme& i) { write([prefs, i] { prefs->setThemeMode(i.mode); }); },
            [&](const intent::SelectFrame& i) { write([prefs, i] { prefs->setFrame(i.frame); }); },
            [&](const intent::SelectFont& i) { write([prefs, i] { prefs->setFont(i.font); }); },
            [&](const intent::SelectLanguage& i) {
                std::optional<std::string> tag;
                if (i.language)
                    tag = std::string(core::localization::tag(*i.language));
                write([prefs, tag] { prefs->setLanguageTag(tag); });
            },
            [&](const intent::StepTrackLength& i) {
                scope.launch(step(prefs, steps_, io_, Stepped::TRACK_LENGTH, i.steps));
            },
            [&](const intent::StepFade& i) { scope.launch(step(prefs, steps_, io_, Stepped::FADE, i.steps)); },
            [&](const intent::AddMusicFiles&) { offer(SettingsEffect::PickMusicFiles); },
            [&](const intent::AddMusicFolder&) { offer(SettingsEffect::PickMusicFolder); },
            [&](const intent::RemoveMusicFile& i) {
                write([music = importedMusic_, name = i.name] { music->remove(name); });
            },
            [&](const intent::SetFetchPictures& i) { write([prefs, i] { prefs->setFetchPictures(i.enabled); }); },
            [&](const intent::SetCrashReporting& i) { write([prefs, i] { prefs->setCrashReporting(i.enabled); }); },
            [&](const intent::InstallAddOn& i) { addOns_->install(i.id); },
            [&](const intent::UninstallAddOn& i) { addOns_->uninstall(i.id); },
            [&](const intent::CancelAddOn& i) { addOns_->cancel(i.id); },
            [&](const intent::BackUpFavorites&) { offer(SettingsEffect::BackUpFavorites); },
            [&](const intent::RestoreFavorites&) { offer(SettingsEffect::RestoreFavorites); },
            [&](const intent::CloseWelcome&) { write([prefs] { prefs->setWelcomeShown(); }); },
            [&](const intent::Back&) { offer(SettingsEffect::NavigateBack); },
        },
        intent);
}

}  // namespace orv::feature::settings
