#include "feature/settings/SettingsContract.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace orv::feature::settings {
namespace {

using core::localization::AppLanguage;
using core::preferences::UserPreferences;

template <typename T>
std::string textOf(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

SettingsState stateFor(const UserPreferences& preferences) {
    return toSettingsState(preferences, {}, std::nullopt, false, {}, 0, std::nullopt, std::nullopt);
}

TEST(SettingsContractTest, StoredTagsMapToTheAppLanguages) {
    struct Case {
        std::optional<std::string> tag;
        std::optional<AppLanguage> language;
    };
    const std::vector<Case> cases{
        {"en", AppLanguage::ENGLISH},
        {"en-US", AppLanguage::ENGLISH},
        {"en-GB", AppLanguage::ENGLISH_UK},
        {"en_gb", AppLanguage::ENGLISH_UK},
        {"EN-gb", AppLanguage::ENGLISH_UK},
        {"en-Latn-GB", AppLanguage::ENGLISH_UK},
        {"zh", AppLanguage::CHINESE_SIMPLIFIED},
        {"zh-CN", AppLanguage::CHINESE_SIMPLIFIED},
        {"zh-cn", AppLanguage::CHINESE_SIMPLIFIED},
        {"zh-Hans", AppLanguage::CHINESE_SIMPLIFIED},
        {"zh-Hans-CN", AppLanguage::CHINESE_SIMPLIFIED},
        {"zh-TW", AppLanguage::CHINESE_TRADITIONAL},
        {"zh_HK", AppLanguage::CHINESE_TRADITIONAL},
        {"zh-Hant", AppLanguage::CHINESE_TRADITIONAL},
        {"zh-Hant-CN", AppLanguage::CHINESE_TRADITIONAL},
        {"zh-MO", AppLanguage::CHINESE_TRADITIONAL},
        {"pt-BR", AppLanguage::PORTUGUESE},
        {"ja_JP", AppLanguage::JAPANESE},
        {" de ", AppLanguage::GERMAN},
        {"de--CH", AppLanguage::GERMAN},
        {std::nullopt, std::nullopt},
        {"it", std::nullopt},
        {"nl-NL", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"--", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag.value_or("(none)"));
        UserPreferences preferences;
        preferences.languageTag = c.tag;
        EXPECT_EQ(stateFor(preferences).language, c.language);
    }
}

TEST(SettingsContractTest, TheDefaultsGiveTheInitialStateAndEveryArgumentLandsInItsField) {
    EXPECT_EQ(stateFor(UserPreferences{}), SettingsState{});
    EXPECT_EQ(textOf(SettingsState{}),
              "SettingsState(themeMode=SYSTEM, frame=CLASSIC, font=CLASSIC, language=null, trackLengthMs=150000, "
              "fadeMs=8000, importedFiles=[], importOutcome=null, importing=false, fetchPictures=true, addOns=[], "
              "addOnsOffered=true, favoriteCount=0, backupWork=null, backupOutcome=null, backupJobsEnded=0, "
              "crashReporting=true)");

    UserPreferences stored;
    stored.themeMode = core::preferences::ThemeMode::DARK;
    stored.frame = core::preferences::FramePreference::OGRE_RED;
    stored.font = core::preferences::FontPreference::BROS_1;
    stored.languageTag = "fr";
    stored.defaultTrackLengthMs = 600000;
    stored.defaultFadeMs = 0;
    stored.fetchPictures = false;
    stored.crashReporting = false;
    const std::vector<core::userdata::ImportedFile> files{{"a.nsf", 10}};
    const std::vector<core::addons::AddOnState> packs{{.id = "msx"}};
    const SettingsState state = toSettingsState(
        stored, files, core::userdata::ImportOutcome{1, 2, 3}, true, packs, 7,
        orv::services::favoritesbackup::BackupWork::RESTORING,
        orv::services::favoritesbackup::BackupOutcome(orv::services::favoritesbackup::backup_outcome::Saved{4}));
    EXPECT_EQ(state, (SettingsState{
                         .themeMode = core::preferences::ThemeMode::DARK,
                         .frame = core::preferences::FramePreference::OGRE_RED,
                         .font = core::preferences::FontPreference::BROS_1,
                         .language = AppLanguage::FRENCH,
                         .trackLengthMs = 600000,
                         .fadeMs = 0,
                         .importedFiles = files,
                         .importOutcome = core::userdata::ImportOutcome{1, 2, 3},
                         .importing = true,
                         .fetchPictures = false,
                         .addOns = packs,
                         .favoriteCount = 7,
                         .backupWork = orv::services::favoritesbackup::BackupWork::RESTORING,
                         .backupOutcome = orv::services::favoritesbackup::backup_outcome::Saved{4},
                         .crashReporting = false,
                     }));
}

TEST(SettingsContractTest, IntentsCompareByValueAndPrintTheirFields) {
    EXPECT_NE(SettingsIntent(intent::SelectLanguage{}), SettingsIntent(intent::SelectLanguage{AppLanguage::ENGLISH}));
    EXPECT_EQ(SettingsIntent(intent::StepFade{1}), SettingsIntent(intent::StepFade{1}));
    EXPECT_EQ(textOf(SettingsIntent(intent::StepTrackLength{-1})), "StepTrackLength(steps=-1)");
    EXPECT_EQ(textOf(SettingsIntent(intent::SelectLanguage{AppLanguage::ENGLISH_UK})),
              "SelectLanguage(language=ENGLISH_UK)");
    EXPECT_EQ(textOf(SettingsIntent(intent::SelectLanguage{})), "SelectLanguage(language=null)");
    EXPECT_EQ(textOf(SettingsIntent(intent::AddMusicFiles{})), "AddMusicFiles");
    EXPECT_EQ(textOf(SettingsEffect::RestoreFavorites), "RestoreFavorites");
}

}  // namespace
}  // namespace orv::feature::settings
