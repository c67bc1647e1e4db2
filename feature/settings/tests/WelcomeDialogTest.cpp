#include "feature/settings/WelcomeDialog.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "feature/settings/AddOnRow.hpp"
#include "feature/settings/tests/SettingsFakes.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::feature::settings {
namespace {

using design::component::testing::ComponentHost;
using ui::semantics::hasText;
using ui::semantics::TreeMode;

const std::string MUSIC_TITLE = "Welcome to Orveltide";
const std::string LOOK_TITLE = "Choose a look";

struct WelcomeDialogTest : ::testing::Test {
    explicit WelcomeDialogTest(int height = 900) : host({.width = 500, .height = height, .density = {1}}) {}

    // The dialog under a saveable-state registry that a test can save and replace.
    void show(std::function<void()> content) {
        host.setContent([this, content = std::move(content)] {
            ui::runtime::CompositionLocalProvider({ui::runtime::LocalSaveableStateRegistry.provides(registry.value())},
                                                  [&] {
                                                      if (shown.value())
                                                          content();
                                                  });
        });
    }
    // Saves what the content keeps, takes it off the screen and brings it back from the saved values.
    void recreate() {
        const auto saved = registry.value()->performSave();
        shown.setValue(false);
        host.tester.waitForIdle();
        registry.setValue(std::make_shared<ui::runtime::SaveableStateRegistry>(saved));
        shown.setValue(true);
        host.tester.waitForIdle();
    }
    bool has(const std::string& text) const {
        return !host.tester.onAllNodes(hasText(text), TreeMode::UNMERGED).empty();
    }
    void click(const std::string& text) { host.tester.performClick(host.tester.onAllNodes(hasText(text)).back()); }

    ComponentHost host;
    ui::runtime::MutableState<std::shared_ptr<ui::runtime::SaveableStateRegistry>> registry{
        std::make_shared<ui::runtime::SaveableStateRegistry>()};
    ui::runtime::MutableState<bool> shown{true};
    std::vector<SettingsIntent> sent;
    SettingsState state{
        .addOns = {{.id = "famicom-nes"}, {.id = "msx", .status = core::addons::AddOnStatus::INSTALLED}}};
};

TEST_F(WelcomeDialogTest, WhereNoPacksAreOfferedItLeadsWithOnesOwnFilesAndOffersNoDownload) {
    state.addOnsOffered = false;
    show([this] { WelcomeDialog(state, [this](const SettingsIntent& i) { sent.push_back(i); }); });
    EXPECT_TRUE(
        has("Orveltide plays the music of classic game consoles. First, get some music: add your own music "
            "files or a whole music folder."));
    EXPECT_FALSE(
        has("Orveltide plays the music of classic game consoles. First, get some music: download an add-on "
            "pack or add your own files."));
    EXPECT_TRUE(has("Add-on packs are not offered by this build."));
    EXPECT_FALSE(has("Download"));
    EXPECT_FALSE(has("Famicom / NES"));
    EXPECT_FALSE(has("MSX"));
    EXPECT_LT(host.boundsOfText("Music files").top, host.boundsOfText("Add-on packs").top);
    click("Add files");
    click("Add folder");
    EXPECT_EQ(sent, (std::vector<SettingsIntent>{intent::AddMusicFiles{}, intent::AddMusicFolder{}}));
}

TEST_F(WelcomeDialogTest, FinishAndBackEndItAClickOutsideDoesNotTheLookStepGoesBackAndTheStepSurvivesARecreation) {
    show([this] { WelcomeDialog(state, [this](const SettingsIntent& i) { sent.push_back(i); }); });
    EXPECT_TRUE(has(MUSIC_TITLE));
    EXPECT_TRUE(has("You can do all of this later in the settings."));
    EXPECT_TRUE(has("Famicom / NES"));
    // Installed packs show the label here: no uninstall.
    EXPECT_TRUE(has("Installed"));
    EXPECT_FALSE(has("Uninstall"));
    EXPECT_FALSE(has("Finish"));
    EXPECT_FALSE(has("Back")) << "the first step has nothing to go back to";
    host.tester.press({1.f, 1.f});
    host.tester.release({1.f, 1.f});
    EXPECT_TRUE(has(MUSIC_TITLE));
    EXPECT_TRUE(sent.empty());
    // Escape (back) closes it as Finish does.
    EXPECT_TRUE(host.tester.pressBack());
    EXPECT_EQ(sent, (std::vector<SettingsIntent>{intent::CloseWelcome{}}));
    sent.clear();

    click("Add files");
    click("Download");
    EXPECT_EQ(sent, (std::vector<SettingsIntent>{intent::AddMusicFiles{}, intent::InstallAddOn{"famicom-nes"}}));
    click("Next");
    EXPECT_TRUE(has(LOOK_TITLE));
    EXPECT_FALSE(has(MUSIC_TITLE));
    EXPECT_FALSE(has("Next"));
    for (const std::string text :
         {"Now make Orveltide look the way you like. Every choice shows at once.",
          "Light, dark, or as your system is set.", "The pixel font of every text.",
          "The frame drawn around every window.", "You can change the look any time in the settings."})
        EXPECT_TRUE(has(text)) << text;

    // The look step's Back returns to the music step, which ends nothing.
    click("Back");
    EXPECT_TRUE(has(MUSIC_TITLE));
    EXPECT_FALSE(has(LOOK_TITLE));
    click("Next");
    EXPECT_EQ(sent, (std::vector<SettingsIntent>{intent::AddMusicFiles{}, intent::InstallAddOn{"famicom-nes"}}));

    recreate();
    EXPECT_TRUE(has(LOOK_TITLE));
    host.tester.pressBack();
    click("Finish");
    EXPECT_EQ(sent, (std::vector<SettingsIntent>{intent::AddMusicFiles{}, intent::InstallAddOn{"famicom-nes"},
                                                 intent::CloseWelcome{}, intent::CloseWelcome{}}));
}

TEST_F(WelcomeDialogTest, AnOpenUninstallQuestionSurvivesARecreation) {
    show([this] {
        ui::layout::Column([&] {
            AddOnRow(
                state.addOns.back(), [] {}, [] {});
        });
    });
    click("Uninstall");
    const std::string question = "Uninstall MSX? Its games and tracks leave your library.";
    ASSERT_TRUE(has(question));
    recreate();
    EXPECT_TRUE(has(question));
}

struct ShortWelcomeDialogTest : WelcomeDialogTest {
    ShortWelcomeDialogTest() : WelcomeDialogTest(360) {}
};

TEST_F(ShortWelcomeDialogTest, TheBodyScrollsWhileTheHintAndTheButtonStay) {
    for (int i = 0; i < 7; ++i)
        state.addOns.push_back({.id = "pack-" + std::to_string(i)});
    show([this] { WelcomeDialog(state, [](const SettingsIntent&) {}); });
    const auto next = host.tester.onNode(hasText("Next")).boundsInRoot;
    EXPECT_LE(next.bottom, 360);
    const auto hint = host.boundsOfText("You can do all of this later in the settings.");
    EXPECT_LT(hint.bottom, next.top);
    // The body is taller than the room it has: it scrolls, and its last part starts out of view.
    bool scrolls = false;
    for (const auto& node : host.tester.semanticsTree(TreeMode::UNMERGED)) {
        if (node.config.verticalScrollAxisRange && node.config.verticalScrollAxisRange->maxValue() > 0)
            scrolls = true;
    }
    EXPECT_TRUE(scrolls);
    const auto files = host.tester.onNode(hasText("Add folder"));
    EXPECT_TRUE(files.visibleBoundsInRoot.bottom <= files.visibleBoundsInRoot.top ||
                files.visibleBoundsInRoot.bottom < files.boundsInRoot.bottom);
    host.tester.performScrollTo(files);
    EXPECT_EQ(host.tester.onNode(hasText("Next")).boundsInRoot, next);
}

struct WelcomeRouteTest : ::testing::Test {
    orv::testing::TempDir dir;
    ComponentHost host{{.width = 500, .height = 900, .density = {1}}};
};

TEST_F(WelcomeRouteTest, TheAddButtonsCallTheChoosersAndFinishStoresTheWelcome) {
    auto preferences = core::preferences::createPreferencesRepository((dir / "orveltide.preferences_pb").string());
    core::preferences::CurrentPreferences current(preferences);
    auto addOns = std::make_shared<testing::FakeAddOns>();
    auto model = host.tester.viewModelStore().getOrCreate<SettingsViewModel>("", [&] {
        return std::make_shared<SettingsViewModel>(preferences, std::make_shared<testing::FakeImportedMusic>(), addOns,
                                                   std::make_shared<testing::FakeBackup>(), current,
                                                   platform::concurrent::Dispatchers::io());
    });
    std::vector<std::string> picked;
    host.setContent([&] {
        WelcomeRoute(
            model, addOns, [&] { picked.push_back("files"); }, [&] { picked.push_back("folder"); });
    });
    host.tester.performClick(host.tester.onNode(hasText("Add files")));
    host.tester.performClick(host.tester.onNode(hasText("Add folder")));
    EXPECT_EQ(picked, (std::vector<std::string>{"files", "folder"}));
    host.tester.performClick(host.tester.onNode(hasText("Next")));
    host.tester.performClick(host.tester.onNode(hasText("Finish")));
    EXPECT_TRUE(orv::testing::keepUntil(
        [&] { host.tester.waitForIdle(); },
        [&] { return current.preferences().value() && current.preferences().value()->welcomeShown; }));
}

}  // namespace
}  // namespace orv::feature::settings
