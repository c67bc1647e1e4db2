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
    SettingsRouteTest() {
        preferences = core::preferences::createPreferencesRepository((dir / "orveltide.preferences_pb").string());
        current = std::make_unique<core::preferences::CurrentPreferences>(preferences);
        model = host.tester.viewModelStore().getOrCreate<SettingsViewModel>("", [&] {
            return std::make_shared<SettingsViewModel>(preferences, std::make_shared<testing::FakeImportedMusic>(),
                                                       addOns, std::make_shared<testing::FakeBackup>(), *current,
                                                       platform::concurrent::Dispatchers::io());
        });
    }

    void click(const std::string& text) { host.tester.performClick(host.tester.onNode(ui::semantics::hasText(text))); }

    orv::testing::TempDir dir;
    ComponentHost host{{.width = 400, .height = 3000, .density = {1}}};
    std::shared_ptr<core::preferences::PreferencesRepository> preferences;
    std::unique_ptr<core::preferences::CurrentPreferences> current;
    std::shared_ptr<testing::FakeAddOns> addOns = std::make_shared<testing::FakeAddOns>();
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

}  // namespace
}  // namespace orv::feature::settings
