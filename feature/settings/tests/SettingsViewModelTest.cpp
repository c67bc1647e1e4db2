#include "feature/settings/SettingsViewModel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "feature/settings/tests/SettingsFakes.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::feature::settings {
namespace {

namespace concurrent = platform::concurrent;
using core::addons::AddOnState;
using core::localization::AppLanguage;
using core::preferences::UserPreferences;
using core::userdata::ImportedFile;
using core::userdata::ImportOutcome;
using testing::FakeAddOns;
using testing::FakeBackup;
using testing::FakeImportedMusic;

struct SettingsViewModelTest : ::testing::Test {
    void SetUp() override {
        preferences = core::preferences::createPreferencesRepository((dir / "orveltide.preferences_pb").string());
    }

    // Runs the main dispatcher until `done` holds (jobs wait for the IO pool in between).
    void pumpUntil(const std::function<bool()>& done) { ASSERT_TRUE(orv::testing::pumpUntil(*main, done)) << "hung"; }

    SettingsViewModel& viewModel() {
        if (!model) {
            current = std::make_unique<core::preferences::CurrentPreferences>(preferences);
            model = store.getOrCreate<SettingsViewModel>("", [&] {
                return std::make_shared<SettingsViewModel>(preferences, imported, addOns, backup, *current,
                                                           concurrent::Dispatchers::io());
            });
        }
        return *model;
    }

    void send(const SettingsIntent& intent) {
        viewModel().onIntent(intent);
        pumpUntil([&] { return model->viewModelScope().activeJobCount() == 0; });
    }

    UserPreferences stored() {
        std::optional<UserPreferences> seen;
        auto subscription = preferences->preferences().collect(main, [&](const UserPreferences& p) { seen = p; });
        pumpUntil([&] { return seen.has_value(); });
        return *seen;
    }

    void storeTrackLength(std::int64_t ms) { preferences->setDefaultTrackLengthMs(ms); }
    void storeFade(std::int64_t ms) { preferences->setDefaultFadeMs(ms); }

    orv::testing::TempDir dir;
    std::shared_ptr<concurrent::MainDispatcher> main = concurrent::MainDispatcher::forTests();
    std::shared_ptr<core::preferences::PreferencesRepository> preferences;
    std::shared_ptr<FakeImportedMusic> imported = std::make_shared<FakeImportedMusic>();
    std::shared_ptr<FakeAddOns> addOns = std::make_shared<FakeAddOns>();
    std::shared_ptr<FakeBackup> backup = std::make_shared<FakeBackup>();
    std::unique_ptr<core::preferences::CurrentPreferences> current;
    ui::lifecycle::ViewModelStore store{main};
    std::shared_ptr<SettingsViewModel> model;
};

TEST_F(SettingsViewModelTest, StepsMoveFromTheStoredValueAndStopAtTheBounds) {
    struct Case {
        bool fade;
        std::int64_t from;
        std::int32_t steps;
        std::int64_t to;
    };
    const std::vector<Case> cases{
        {false, 600000, 1, 600000}, {false, 30000, -1, 30000}, {false, 45000, 1, 75000}, {false, 45000, -1, 30000},
        {true, 0, -1, 0},           {true, 20000, 1, 20000},   {true, 8000, 1, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.fade ? "fade " : "length ") << c.from << " " << c.steps);
        if (c.fade) {
            storeFade(c.from);
            send(intent::StepFade{c.steps});
            EXPECT_EQ(stored().defaultFadeMs, c.to);
        } else {
            storeTrackLength(c.from);
            send(intent::StepTrackLength{c.steps});
            EXPECT_EQ(stored().defaultTrackLengthMs, c.to);
        }
    }
}

TEST_F(SettingsViewModelTest, TwoQuickStepsAreTwoSteps) {
    storeTrackLength(150000);
    viewModel().onIntent(intent::StepTrackLength{1});
    viewModel().onIntent(intent::StepTrackLength{1});
    pumpUntil([&] { return model->viewModelScope().activeJobCount() == 0; });
    EXPECT_EQ(stored().defaultTrackLengthMs, 210000);
}

TEST_F(SettingsViewModelTest, ChoicesAreStoredAndNoLanguageRemovesTheTag) {
    send(intent::SelectLanguage{AppLanguage::CHINESE_TRADITIONAL});
    EXPECT_EQ(stored().languageTag, "zh-TW");
    send(intent::SelectLanguage{});
    EXPECT_EQ(stored().languageTag, std::nullopt);
    send(intent::SelectTheme{core::preferences::ThemeMode::LIGHT});
    send(intent::SelectFrame{core::preferences::FramePreference::ORNATE});
    send(intent::SelectFont{core::preferences::FontPreference::MANA});
    send(intent::SetFetchPictures{false});
    send(intent::SetCrashReporting{false});
    send(intent::CloseWelcome{});
    const UserPreferences now = stored();
    EXPECT_EQ(now.themeMode, core::preferences::ThemeMode::LIGHT);
    EXPECT_EQ(now.frame, core::preferences::FramePreference::ORNATE);
    EXPECT_EQ(now.font, core::preferences::FontPreference::MANA);
    EXPECT_FALSE(now.fetchPictures);
    EXPECT_FALSE(now.crashReporting);
    EXPECT_TRUE(now.welcomeShown);
}

TEST_F(SettingsViewModelTest, EffectsWaitForTheFirstCollectorInOrder) {
    viewModel().onIntent(intent::AddMusicFiles{});
    viewModel().onIntent(intent::AddMusicFiles{});
    viewModel().onIntent(intent::AddMusicFolder{});
    viewModel().onIntent(intent::BackUpFavorites{});
    viewModel().onIntent(intent::RestoreFavorites{});
    viewModel().onIntent(intent::Back{});
    std::vector<SettingsEffect> seen;
    auto subscription = model->effects().collect(main, [&](SettingsEffect effect) { seen.push_back(effect); });
    main->runUntilIdle();
    EXPECT_EQ(seen, (std::vector<SettingsEffect>{SettingsEffect::PickMusicFiles, SettingsEffect::PickMusicFiles,
                                                 SettingsEffect::PickMusicFolder, SettingsEffect::BackUpFavorites,
                                                 SettingsEffect::RestoreFavorites, SettingsEffect::NavigateBack}));
    // A second collector gets none of them again.
    subscription.unsubscribe();
    std::vector<SettingsEffect> again;
    auto second = model->effects().collect(main, [&](SettingsEffect effect) { again.push_back(effect); });
    main->runUntilIdle();
    EXPECT_TRUE(again.empty());
}

TEST_F(SettingsViewModelTest, AddOnCallsHappenAtOnceAndTheSizesAreLookedUpOnce) {
    viewModel();
    EXPECT_EQ(addOns->calls, (std::vector<std::string>{"lookUpSizes"}));
    model->onIntent(intent::InstallAddOn{"msx"});
    model->onIntent(intent::UninstallAddOn{"game-boy"});
    EXPECT_EQ(addOns->calls, (std::vector<std::string>{"lookUpSizes", "install msx", "uninstall game-boy"}));
}

TEST_F(SettingsViewModelTest, WhereNoPacksAreOfferedTheStateSaysSoAndNoSizesAreLookedUp) {
    addOns->offered_ = false;
    EXPECT_FALSE(viewModel().state().value().addOnsOffered);
    main->runUntilIdle();
    EXPECT_FALSE(model->state().value().addOnsOffered);
    EXPECT_TRUE(addOns->calls.empty());
}

TEST_F(SettingsViewModelTest, AHeldRemovalLeavesTheMainThreadRunning) {
    viewModel().onIntent(intent::RemoveMusicFile{"one.nsf"});
    main->runUntilIdle();
    bool ran = false;
    main->post([&] { ran = true; });
    main->runUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(model->viewModelScope().activeJobCount(), 1u);
    imported->opened_.set_value();
    pumpUntil([&] { return model->viewModelScope().activeJobCount() == 0; });
    EXPECT_EQ(imported->removed(), (std::vector<std::string>{"one.nsf"}));
}

TEST_F(SettingsViewModelTest, TheStateStartsFromTheCurrentPreferencesThenFollowsEverySource) {
    preferences->setThemeMode(core::preferences::ThemeMode::DARK);
    current = std::make_unique<core::preferences::CurrentPreferences>(preferences);
    pumpUntil([&] { return current->preferences().value().has_value(); });
    model = store.getOrCreate<SettingsViewModel>("", [&] {
        return std::make_shared<SettingsViewModel>(preferences, imported, addOns, backup, *current,
                                                   concurrent::Dispatchers::io());
    });
    const auto& state = model->state();
    EXPECT_EQ(state.value().themeMode, core::preferences::ThemeMode::DARK);
    EXPECT_EQ(state.value().addOns, addOns->states_.value());
    EXPECT_EQ(state.value().favoriteCount, 0);

    std::vector<SettingsState> seen;
    auto subscription = state.collect(main, [&](const SettingsState& s) { seen.push_back(s); });
    pumpUntil([&] { return !seen.empty() && seen.back().favoriteCount == 3; });
    imported->files_.setValue({{"a.nsf", 5}});
    imported->outcome_.setValue(ImportOutcome{1, 0, 0});
    backup->working_.setValue(orv::services::favoritesbackup::BackupWork::SAVING);
    addOns->states_.setValue({AddOnState{.id = "msx", .status = core::addons::AddOnStatus::INSTALLED}});
    pumpUntil([&] { return seen.back().addOns.front().status == core::addons::AddOnStatus::INSTALLED; });
    const SettingsState last = seen.back();
    EXPECT_EQ(last.importedFiles, (std::vector<ImportedFile>{{"a.nsf", 5}}));
    EXPECT_EQ(last.importOutcome, (ImportOutcome{1, 0, 0}));
    EXPECT_EQ(last.backupWork, orv::services::favoritesbackup::BackupWork::SAVING);
    EXPECT_EQ(last.themeMode, core::preferences::ThemeMode::DARK);
}

TEST_F(SettingsViewModelTest, WithoutReadPreferencesTheFirstStateHoldsTheDefaults) {
    // The current preferences have not been read when the model is made.
    auto unread = std::make_unique<core::preferences::CurrentPreferences>(
        preferences, std::make_shared<concurrent::MainDispatcher>(std::make_shared<concurrent::VirtualClock>()));
    auto made = store.getOrCreate<SettingsViewModel>("unread", [&] {
        return std::make_shared<SettingsViewModel>(preferences, imported, addOns, backup, *unread,
                                                   concurrent::Dispatchers::io());
    });
    SettingsState expected;
    expected.addOns = addOns->states_.value();
    EXPECT_EQ(made->state().value(), expected);
}

}  // namespace
}  // namespace orv::feature::settings
