#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "core/addons/AddOnState.hpp"
#include "core/localization/AppLanguage.hpp"
#include "core/preferences/PreferenceEnums.hpp"
#include "core/preferences/UserPreferences.hpp"
#include "core/userdata/ImportedMusicRepository.hpp"
#include "services/favoritesbackup/BackupOutcome.hpp"

namespace orv::feature::settings {

// Everything the settings screen, the add-ons dialog and the welcome dialog draw. Immutable value.
struct SettingsState {
    core::preferences::ThemeMode themeMode = core::preferences::ThemeMode::SYSTEM;
    core::preferences::FramePreference frame = core::preferences::FramePreference::CLASSIC;
    core::preferences::FontPreference font = core::preferences::FontPreference::CLASSIC;
    // None: the app follows the system language.
    std::optional<core::localization::AppLanguage> language;
    std::int64_t trackLengthMs = 150000;
    std::int64_t fadeMs = 8000;
    std::vector<core::userdata::ImportedFile> importedFiles;
    // The counts of the last finished or failed import, with why it failed; none when there was none.
    std::optional<core::userdata::ImportOutcome> importOutcome;
    bool importing = false;
    bool fetchPictures = true;
    // One per known pack, in the repository's order.
    std::vector<core::addons::AddOnState> addOns;
    // False in a build that names no add-on index: no pack is offered for download.
    bool addOnsOffered = true;
    // Favourite games plus favourite tracks.
    std::int32_t favoriteCount = 0;
    std::optional<orv::services::favoritesbackup::BackupWork> backupWork;
    std::optional<orv::services::favoritesbackup::BackupOutcome> backupOutcome;
    // How many favourites jobs have ended with an outcome: a new outcome that reads as the old one is still new.
    std::int64_t backupJobsEnded = 0;
    bool crashReporting = true;

    bool operator==(const SettingsState&) const = default;
};

// "SettingsState(themeMode=SYSTEM, frame=CLASSIC, ...)".
std::ostream& operator<<(std::ostream& out, const SettingsState& state);

// What the settings composables ask the view model for.
namespace intent {
struct SelectTheme {
    core::preferences::ThemeMode mode = core::preferences::ThemeMode::SYSTEM;
    bool operator==(const SelectTheme&) const = default;
};
struct SelectFrame {
    core::preferences::FramePreference frame = core::preferences::FramePreference::CLASSIC;
    bool operator==(const SelectFrame&) const = default;
};
struct SelectFont {
    core::preferences::FontPreference font = core::preferences::FontPreference::CLASSIC;
    bool operator==(const SelectFont&) const = default;
};
// None: follow the system language.
struct SelectLanguage {
    std::optional<core::localization::AppLanguage> language;
    bool operator==(const SelectLanguage&) const = default;
};
// Moves the default track length by this many 30-second steps, within 30,000..600,000 ms.
struct StepTrackLength {
    std::int32_t steps = 0;
    bool operator==(const StepTrackLength&) const = default;
};
// Moves the default fade by this many 1-second steps, within 0..20,000 ms.
struct StepFade {
    std::int32_t steps = 0;
    bool operator==(const StepFade&) const = default;
};
struct AddMusicFiles {
    bool operator==(const AddMusicFiles&) const = default;
};
struct AddMusicFolder {
    bool operator==(const AddMusicFolder&) const = default;
};
struct RemoveMusicFile {
    std::string name;
    bool operator==(const RemoveMusicFile&) const = default;
};
struct SetFetchPictures {
    bool enabled = false;
    bool operator==(const SetFetchPictures&) const = default;
};
struct SetCrashReporting {
    bool enabled = false;
    bool operator==(const SetCrashReporting&) const = default;
};
struct InstallAddOn {
    std::string id;
    bool operator==(const InstallAddOn&) const = default;
};
struct UninstallAddOn {
    std::string id;
    bool operator==(const UninstallAddOn&) const = default;
};
// Stops a pack's download; what came stays for the next try.
struct CancelAddOn {
    std::string id;
    bool operator==(const CancelAddOn&) const = default;
};
struct BackUpFavorites {
    bool operator==(const BackUpFavorites&) const = default;
};
struct RestoreFavorites {
    bool operator==(const RestoreFavorites&) const = default;
};
struct CloseWelcome {
    bool operator==(const CloseWelcome&) const = default;
};
struct Back {
    bool operator==(const Back&) const = default;
};
}  // namespace intent

using SettingsIntent =
    std::variant<intent::SelectTheme, intent::SelectFrame, intent::SelectFont, intent::SelectLanguage,
                 intent::StepTrackLength, intent::StepFade, intent::AddMusicFiles, intent::AddMusicFolder,
                 intent::RemoveMusicFile, intent::SetFetchPictures, intent::SetCrashReporting, intent::InstallAddOn,
                 intent::UninstallAddOn, intent::CancelAddOn, intent::BackUpFavorites, intent::RestoreFavorites,
                 intent::CloseWelcome, intent::Back>;

// Where the settings composables send what the user asks for; called on the main thread, returns at once.
using IntentSink = std::function<void(const SettingsIntent&)>;

// "StepTrackLength(steps=1)", "AddMusicFiles".
std::ostream& operator<<(std::ostream& out, const SettingsIntent& intent);

// What the view model asks its hosting route to do, once.
enum class SettingsEffect { NavigateBack, PickMusicFiles, PickMusicFolder, BackUpFavorites, RestoreFavorites };

std::ostream& operator<<(std::ostream& out, SettingsEffect effect);

// The packs the screens list: every pack where packs are offered; else only the packs that are not NOT_INSTALLED
// (an installed pack can still be removed), since none can be downloaded. Pure.
std::vector<core::addons::AddOnState> listedAddOns(const SettingsState& state);

// The state for these preferences and the status of imports, add-on packs and the favourites backup. The stored
// language tag is read as AppLanguage reads any tag; one the app has no language for gives none. Pure; any thread.
SettingsState toSettingsState(const core::preferences::UserPreferences& preferences,
                              std::vector<core::userdata::ImportedFile> importedFiles,
                              std::optional<core::userdata::ImportOutcome> importOutcome, bool importing,
                              std::vector<core::addons::AddOnState> addOns, std::int32_t favoriteCount,
                              std::optional<orv::services::favoritesbackup::BackupWork> backupWork,
                              std::optional<orv::services::favoritesbackup::BackupOutcome> backupOutcome);

}  // namespace orv::feature::settings
