#include "feature/settings/SettingsContract.hpp"

#include <array>
#include <string_view>

#include "core/model/TextForm.hpp"
#include "platform/lang/Overloaded.hpp"

namespace orv::feature::settings {
namespace {

using core::model::RecordText;

struct LanguageText {
    std::optional<core::localization::AppLanguage> language;
};

std::ostream& operator<<(std::ostream& out, const LanguageText& text) {
    if (text.language) {
        out << core::localization::name(*text.language);
    } else {
        out << "null";
    }
    return out;
}

constexpr std::array<std::string_view, 5> EFFECT_NAMES{"NavigateBack", "PickMusicFiles", "PickMusicFolder",
                                                       "BackUpFavorites", "RestoreFavorites"};

}  // namespace

std::ostream& operator<<(std::ostream& out, const SettingsState& s) {
    RecordText(out, "SettingsState")
        .field("themeMode", s.themeMode)
        .field("frame", s.frame)
        .field("font", s.font)
        .field("language", LanguageText{s.language})
        .field("trackLengthMs", s.trackLengthMs)
        .field("fadeMs", s.fadeMs)
        .field("importedFiles", s.importedFiles)
        .field("importOutcome", s.importOutcome)
        .field("importing", s.importing)
        .field("fetchPictures", s.fetchPictures)
        .field("addOns", s.addOns)
        .field("addOnsOffered", s.addOnsOffered)
        .field("favoriteCount", s.favoriteCount)
        .field("backupWork", s.backupWork)
        .field("backupOutcome", s.backupOutcome)
        .field("backupJobsEnded", s.backupJobsEnded)
        .field("crashReporting", s.crashReporting);
    return out;
}

std::vector<core::addons::AddOnState> listedAddOns(const SettingsState& state) {
    if (state.addOnsOffered)
        return state.addOns;
    std::vector<core::addons::AddOnState> listed;
    for (const core::addons::AddOnState& pack : state.addOns) {
        if (pack.status != core::addons::AddOnStatus::NOT_INSTALLED)
            listed.push_back(pack);
    }
    return listed;
}

std::ostream& operator<<(std::ostream& out, const SettingsIntent& intent) {
    std::visit(
        platform::lang::Overloaded{
            [&](const intent::SelectTheme& i) { RecordText(out, "SelectTheme").field("mode", i.mode); },
            [&](const intent::SelectFrame& i) { RecordText(out, "SelectFrame").field("frame", i.frame); },
            [&](const intent::SelectFont& i) { RecordText(out, "SelectFont").field("font", i.font); },
            [&](const intent::SelectLanguage& i) {
                RecordText(out, "SelectLanguage").field("language", LanguageText{i.language});
            },
            [&](const intent::StepTrackLength& i) { RecordText(out, "StepTrackLength").field("steps", i.steps); },
            [&](const intent::StepFade& i) { RecordText(out, "StepFade").field("steps", i.steps); },
            [&](const intent::AddMusicFiles&) { out << "AddMusicFiles"; },
            [&](const intent::AddMusicFolder&) { out << "AddMusicFolder"; },
            [&](const intent::RemoveMusicFile& i) { RecordText(out, "RemoveMusicFile").field("name", i.name); },
            [&](const intent::SetFetchPictures& i) { RecordText(out, "SetFetchPictures").field("enabled", i.enabled); },
            [&](const intent::SetCrashReporting& i) {
                RecordText(out, "SetCrashReporting").field("enabled", i.enabled);
            },
            [&](const intent::InstallAddOn& i) { RecordText(out, "InstallAddOn").field("id", i.id); },
            [&](const intent::UninstallAddOn& i) { RecordText(out, "UninstallAddOn").field("id", i.id); },
            [&](const intent::CancelAddOn& i) { RecordText(out, "CancelAddOn").field("id", i.id); },
            [&](const intent::BackUpFavorites&) { out << "BackUpFavorites"; },
            [&](const intent::RestoreFavorites&) { out << "RestoreFavorites"; },
            [&](const intent::CloseWelcome&) { out << "CloseWelcome"; },
            [&](const intent::Back&) { out << "Back"; },
        },
        intent);
    return out;
}

std::ostream& operator<<(std::ostream& out, SettingsEffect effect) {
    return out << EFFECT_NAMES[static_cast<std::size_t>(effect)];
}

SettingsState toSettingsState(const core::preferences::UserPreferences& preferences,
                              std::vector<core::userdata::ImportedFile> importedFiles,
                              std::optional<core::userdata::ImportOutcome> importOutcome, bool importing,
                              std::vector<core::addons::AddOnState> addOns, std::int32_t favoriteCount,
                              std::optional<orv::services::favoritesbackup::BackupWork> backupWork,
                              std::optional<orv::services::favoritesbackup::BackupOutcome> backupOutcome) {
    return SettingsState{
        .themeMode = preferences.themeMode,
        .frame = preferences.frame,
        .font = preferences.font,
        .language = core::localization::fromTag(preferences.languageTag),
        .trackLengthMs = preferences.defaultTrackLengthMs,
        .fadeMs = preferences.defaultFadeMs,
        .importedFiles = std::move(importedFiles),
        .importOutcome = importOutcome,
        .importing = importing,
        .fetchPictures = preferences.fetchPictures,
        .addOns = std::move(addOns),
        .favoriteCount = favoriteCount,
        .backupWork = backupWork,
        .backupOutcome = std::move(backupOutcome),
        .crashReporting = preferences.crashReporting,
    };
}

}  // namespace orv::feature::settings
