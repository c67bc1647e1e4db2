#include "feature/apps/AppUpdatePrompt.hpp"

#include "design/component/tests/ComponentHost.hpp"
#include "feature/apps/tests/AppsFakes.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"

#include <gtest/gtest.h>

namespace orv::feature::apps {
namespace {

using core::apps::AppRelease;
using core::apps::MorvaneApp;
using testing::appOf;
using ui::layout::Modifier;
using ComponentHost = design::component::testing::ComponentHost;
namespace semantics = ui::semantics;

// The prompt over an app with a clickable background, its check answered by the list the test gives.
struct PromptApp {
    explicit PromptApp(std::function<void(MorvaneApp&)> entry) {
        actions->id = "a.b";
        actions->track = AppRelease::ANDROID;
        repository->answer(core::apps::AppsLoaded{{appOf("a.b", [entry](MorvaneApp& app) {
            app.versionCode = 11;
            app.pageUrl = "https://m.example/a";
            entry(app);
        })}});
        host.setContent(
            [this] {
                ui::layout::Box(Modifier().fillMaxSize().then(ui::input::clickable([this] { ++appClicks; })));
                if (shown.value())
                    AppUpdatePrompt(updates, Modifier().testTag("prompt"));
            },
            false);
    }
    bool showsText(const std::string& text) const {
        return !host.tester.onAllNodes(semantics::hasText(text), semantics::TreeMode::UNMERGED).empty();
    }
    void click(const std::string& text) { host.tester.performClick(host.tester.onNode(semantics::hasText(text))); }

    ComponentHost host{{.width = 640, .height = 480, .density = {1}}};
    std::shared_ptr<testing::FakeAppsRepository> repository = std::make_shared<testing::FakeAppsRepository>();
    std::shared_ptr<testing::FakeAppActions> actions = std::make_shared<testing::FakeAppActions>();
    platform::concurrent::Scope scope{"app", host.tester.sharedDispatcher()};
    AppUpdates updates{repository, actions, scope, host.tester.sharedDispatcher()};
    ui::runtime::MutableState<bool> shown{true};
    int appClicks = 0;
};

TEST(AppUpdatePromptTest, TheBannerNamesTheVersionWhenThereIsOne) {
    {
        PromptApp app([](MorvaneApp& entry) { entry.version = "2.0"; });
        EXPECT_TRUE(app.showsText("Orveltide 2.0 is out."));
        EXPECT_TRUE(app.showsText("Update"));
    }
    {
        PromptApp app([](MorvaneApp& entry) { entry.messages = {{"en", "Faster"}}; });
        EXPECT_TRUE(app.showsText("A new version of Orveltide is out."));
        EXPECT_FALSE(app.showsText("Faster"));
    }
}

TEST(AppUpdatePromptTest, AClosedBannerStaysGoneForTheProcess) {
    PromptApp app([](MorvaneApp&) {});
    ASSERT_TRUE(app.showsText("A new version of Orveltide is out."));
    app.host.tester.performClick(app.host.tester.onNodeWithContentDescription("Later"));
    EXPECT_FALSE(app.showsText("A new version of Orveltide is out."));

    app.shown.setValue(false);
    app.host.tester.waitForIdle();
    app.shown.setValue(true);
    app.host.tester.waitForIdle();
    EXPECT_FALSE(app.showsText("A new version of Orveltide is out."));
    EXPECT_EQ(app.repository->loads(), 1);
}

TEST(AppUpdatePromptTest, TheNoBrowserNoteComesWithAFailedOpenAndGoesWithAGoodOne) {
    PromptApp app([](MorvaneApp&) {});
    app.actions->linksOpen = false;
    app.click("Update");
    EXPECT_TRUE(app.showsText("No web browser could be opened."));
    EXPECT_TRUE(app.showsText("A new version of Orveltide is out."));
    app.actions->linksOpen = true;
    app.click("Update");
    EXPECT_FALSE(app.showsText("No web browser could be opened."));
    EXPECT_TRUE(app.showsText("A new version of Orveltide is out."));
    EXPECT_EQ(app.actions->openedLinks, (std::vector<std::string>{"https://m.example/a", "https://m.example/a"}));
}

TEST(AppUpdatePromptTest, ARequiredUpdateKeepsItsOneButtonDialog) {
    PromptApp app([](MorvaneApp& entry) { entry.forceUpdate = true; });
    ASSERT_TRUE(app.showsText("Update required"));
    EXPECT_TRUE(app.showsText("This version of Orveltide is no longer supported. Update it to keep using Orveltide."));
    EXPECT_EQ(app.host.tester.onAllNodes(semantics::hasClickAction()).size(), 2u)
        << "the background and the dialog's one button";
    EXPECT_TRUE(app.host.tester.onAllNodesWithTag("prompt").empty()) << "the modifier is the banner's";

    EXPECT_TRUE(app.host.tester.pressBack());
    app.host.tester.press({5, 5});
    app.host.tester.release({5, 5});
    EXPECT_TRUE(app.showsText("Update required"));
    EXPECT_EQ(app.appClicks, 0);

    app.actions->linksOpen = false;
    app.click("Update");
    EXPECT_TRUE(app.showsText("No web browser could be opened."));
    EXPECT_TRUE(app.showsText("Update required"));
}

TEST(AppUpdatePromptTest, NoUpdateShowsNothing) {
    PromptApp app([](MorvaneApp& entry) { entry.versionCode = 10; });
    EXPECT_EQ(app.repository->loads(), 1);
    EXPECT_FALSE(app.showsText("Update"));
    EXPECT_TRUE(app.host.tester.onAllNodesWithTag("prompt").empty());
}

}  // namespace
}  // namespace orv::feature::apps
