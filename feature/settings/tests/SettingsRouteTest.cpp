#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "feature/settings/SettingsScreen.hpp"
#include "feature/settings/tests/SettingsFakes.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/TempDir.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::feature::settings {
namespace {

using design::component::testing::ComponentHost;

struct SettingsRouteTest : ::testing::Test {
    explicit SettingsRouteTest(int height = 3000) : host({.width = 400, .height = height, .density = {1}}) {
        preferences = core::preferences::createPreferencesRepository((dir / "orveltide.preferences_pb").string());
        current = std::make_unique<core::preferences::CurrentPreferences>(preferences);
        model = makeModel("");
    }

    std::shared_ptr<SettingsViewModel> makeModel(const std::string& key) {
        return host.tester.viewModelStore().getOrCreate<SettingsViewModel>(key, [&] {
            return std::make_shared<SettingsViewModel>(preferences, std::make_shared<testing::FakeImportedMusic>(),
                                                       addOns, backup, *current,
                                                       platform::concurrent::Dispatchers::io());
        });
    }

    void click(const std::string& text) { host.tester.performClick(host.tester.onNode(ui::semantics::hasText(text))); }

    orv::testing::TempDir dir;
    ComponentHost host;
    std::shared_ptr<core::preferences::PreferencesRepository> preferences;
    std::unique_ptr<core::preferences::CurrentPreferences> current;
    std::shared_ptr<testing::FakeAddOns> addOns = std::make_shared<testing::FakeAddOns>();
    std::shared_ptr<testing::FakeBackup> backup = std::make_shared<testing::FakeBackup>();
    std::shared_ptr<SettingsViewModel> model;
};

TEST_F(SettingsRouteTest, EachEffectReachesTheCallbackOfTheLatestComposition) {
    ui::runtime::MutableState<int> version(1);
    std::vector<std::string> calls;
    host.setContent([&] {
        const int v = version.value();
        SettingsRoute(
            model, [&calls, v] { calls.push_back("back " + std::to_string(v)); }, {},
            [&calls, v] { calls.push_back("files " + std::to_string(v)); },
            [&calls, v] { calls.push_back("folder " + std::to_string(v)); },
            [&calls, v] { calls.push_back("backup " + std::to_string(v)); },
            [&calls, v] { calls.push_back("restore " + std::to_string(v)); });
    });
    host.tester.performClick(host.tester.onNodeWithContentDescription("Back"));
    click("Add files");
    version.setValue(2);
    host.tester.waitForIdle();
    click("Add folder");
    click("Restore");
    host.tester.performClick(host.tester.onNodeWithContentDescription("Back"));
    EXPECT_EQ(calls, (std::vector<std::string>{"back 1", "files 1", "folder 2", "restore 2", "back 2"}));
}

TEST_F(SettingsRouteTest, WithoutCallbacksTheFileEffectsAreIgnored) {
    int backs = 0;
    host.setContent([&] { SettingsRoute(model, [&] { ++backs; }); });
    click("Add files");
    click("Add folder");
    click("Restore");
    host.tester.performClick(host.tester.onNodeWithContentDescription("Back"));
    EXPECT_EQ(backs, 1);
}

struct ReopenedSettingsRouteTest : SettingsRouteTest {
    ReopenedSettingsRouteTest() : SettingsRouteTest(500) {}
};

TEST_F(ReopenedSettingsRouteTest, SettingsOpenedAgainAfterABackupOpensAtTheTop) {
    // A backup ended while another Settings was open; this one's model is made after it.
    backup->outcome_.setValue(orv::services::favoritesbackup::backup_outcome::Saved{3});
    backup->ended_.setValue(1);
    const std::shared_ptr<SettingsViewModel> reopened = makeModel("reopened");
    host.setContent([&] { SettingsRoute(reopened, [] {}); });
    for (int frame = 0; frame < 3; ++frame) {
        host.tester.advanceFrame();
        host.tester.waitForIdle();
    }
    ASSERT_EQ(
        host.tester.onAllNodes(ui::semantics::hasText("Favorites backed up: 3"), ui::semantics::TreeMode::UNMERGED)
            .size(),
        1u);
    EXPECT_GE(host.boundsOfText("Settings").top, 0);
    EXPECT_GT(host.boundsOfText("Favorites backed up: 3").top, 500);
}

}  // namespace
}  // namespace orv::feature::settings
