#include "feature/apps/AppsScreen.hpp"

#include "design/component/tests/ComponentHost.hpp"
#include "feature/apps/tests/AppsFakes.hpp"
#include "testing/WaitUntil.hpp"
#include "ui/image/PngEncoder.hpp"
#include "ui/layout/RowColumn.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orv::feature::apps {
namespace {

using core::apps::MorvaneApp;
using testing::appOf;
using ui::layout::Modifier;
using ComponentHost = design::component::testing::ComponentHost;
namespace semantics = ui::semantics;

constexpr ui::test::ComposeTestOptions SCREEN{.width = 640, .height = 800, .density = {1}};

MorvaneApp named(std::string id, std::string title, std::function<void(MorvaneApp&)> more = {}) {
    return appOf(std::move(id), [title = std::move(title), more](MorvaneApp& app) {
        app.title = title;
        app.listed = true;
        if (more)
            more(app);
    });
}

std::vector<std::uint8_t> pngOf(std::uint8_t shade) {
    ui::image::RgbaImage image{4, 4, std::vector<std::uint8_t>(64, shade)};
    return ui::image::encodePng(image);
}

// The screen over a state the test sets, recording the intents it sends.
struct ScreenApp {
    explicit ScreenApp(std::string language = "en") : host(SCREEN, std::move(language)) {}

    void show(AppsState shown) {
        state.setValue(std::move(shown));
        host.setContent([this] { AppsScreen(state.value(), onIntent, icons); }, false);
    }
    bool showsText(const std::string& text) const {
        return !host.tester.onAllNodes(semantics::hasText(text), semantics::TreeMode::UNMERGED).empty();
    }
    bool scrolls() const {
        for (const auto& node : host.tester.semanticsNodes()) {
            if (node.config.verticalScrollAxisRange)
                return true;
        }
        return false;
    }
    void click(const std::string& text) { host.tester.performClick(host.tester.onNode(semantics::hasText(text))); }
    // Waits (the icons load on the IO pool) until the tag shows.
    bool waitForTag(const std::string& tag) {
        return orv::testing::keepUntil([this] { host.tester.waitForIdle(); },
                                       [&] { return host.tester.onAllNodesWithTag(tag).size() == 1; });
    }

    ComponentHost host;
    std::shared_ptr<testing::FakeAppsRepository> repository = std::make_shared<testing::FakeAppsRepository>();
    AppIcons icons{repository};
    ui::runtime::MutableState<AppsState> state;
    std::vector<AppsIntent> intents;
    IntentHandler onIntent = [this](const AppsIntent& intent) { intents.push_back(intent); };
};

const AppRow ROW{named("a.one", "Tunes"), AppAction::VIEW, false};

TEST(AppsScreenTest, EachStatusShowsItsOwnContent) {
    struct Form {
        const char* name;
        AppsState state;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
        bool scrolls;
    };
    const std::vector<Form> forms = {
        {"loading with rows",
         {.status = AppsStatus::LOADING, .rows = {ROW}},
         {},
         {"Tunes", "No apps to show yet."},
         false},
        {"failed with rows, no problem",
         {.status = AppsStatus::FAILED, .rows = {ROW}},
         {"The apps list could not be loaded. Check your connection.", "Try again"},
         {"Tunes"},
         true},
        {"failed by the connection",
         {.status = AppsStatus::FAILED, .problem = core::apps::AppsProblem::CONNECTION},
         {"The apps list could not be loaded. Check your connection."},
         {},
         true},
        {"failed by the server",
         {.status = AppsStatus::FAILED, .problem = core::apps::AppsProblem::SERVER},
         {"The apps list is not available right now.", "Try again"},
         {"The apps list could not be loaded. Check your connection."},
         true},
        {"ready and empty", {.status = AppsStatus::READY}, {"No apps to show yet."}, {"Try again"}, true},
        {"not offered by this build",
         {.status = AppsStatus::NOT_OFFERED},
         {"The apps list is not offered by this build."},
         {"Try again", "The apps list could not be loaded. Check your connection.", "No apps to show yet."},
         true},
        {"ready with rows",
         {.status = AppsStatus::READY, .rows = {ROW}},
         {"Tunes", "View"},
         {"No apps to show yet."},
         true},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        ScreenApp app;
        app.show(form.state);
        EXPECT_TRUE(app.showsText("More apps"));
        for (const std::string& text : form.shown)
            EXPECT_TRUE(app.showsText(text)) << text;
        for (const std::string& text : form.hidden)
            EXPECT_FALSE(app.showsText(text)) << text;
        EXPECT_EQ(app.host.tester.onAllNodes(semantics::hasContentDescription("Loading…")).size(),
                  form.state.status == AppsStatus::LOADING ? 1u : 0u);
        EXPECT_EQ(app.scrolls(), form.scrolls);
    }
}

// Red is for failures: a list that could not be loaded says so in the accent colour, an empty list and a list this
// build does not offer in the text colour.
TEST(AppsScreenTest, OnlyAFailureIsInTheColourOfErrors) {
    struct Case {
        AppsState state;
        std::string text;
        bool failure;
    };
    const std::vector<Case> cases = {
        {{.status = AppsStatus::FAILED, .problem = core::apps::AppsProblem::CONNECTION},
         "The apps list could not be loaded. Check your connection.",
         true},
        {{.status = AppsStatus::READY}, "No apps to show yet.", false},
        {{.status = AppsStatus::NOT_OFFERED}, "The apps list is not offered by this build.", false},
    };
    const auto& light = design::theme::LightOrvelColors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScreenApp app;
        app.show(c.state);
        EXPECT_EQ(app.host.inkOf(app.host.boundsOfText(c.text), light.surface), c.failure ? light.accent : light.text);
    }
}

TEST(AppsScreenTest, ControlsSendTheirIntents) {
    ScreenApp app;
    app.show({.status = AppsStatus::FAILED});
    app.click("Try again");
    app.host.tester.performClick(app.host.tester.onNodeWithContentDescription("Back"));
    ASSERT_EQ(app.intents.size(), 2u);
    EXPECT_EQ(app.intents[0], AppsIntent(intent::Retry{}));
    EXPECT_EQ(app.intents[1], AppsIntent(intent::Back{}));
}

TEST(AppsScreenTest, TheConfirmationNamesTheAppInTheScreensLanguageAndEveryWayOutSendsItsIntent) {
    const MorvaneApp tunes = named("a.one", "Tunes", [](MorvaneApp& app) { app.titles = {{"ja", "チューン"}}; });
    {
        ScreenApp app;
        app.show({.status = AppsStatus::READY, .confirming = AppRow{tunes, AppAction::UPDATE, true}});
        EXPECT_TRUE(app.showsText("Download the update for Tunes?"));
        app.click("Download");
        app.click("Cancel");
        EXPECT_TRUE(app.host.tester.pressBack());
        EXPECT_EQ(app.intents,
                  (std::vector<AppsIntent>{intent::ConfirmDownload{}, intent::Dismiss{}, intent::Dismiss{}}));
    }
    {
        ScreenApp app("ja");
        app.show({.status = AppsStatus::READY, .confirming = AppRow{tunes, AppAction::GET, false}});
        EXPECT_TRUE(app.showsText("チューンをダウンロードしますか？"));
        EXPECT_TRUE(app.showsText("チューン"));  // the title plate
    }
}

TEST(AppsScreenTest, NoticesAndTheConfirmationShowTogetherAndOkDismisses) {
    ScreenApp app;
    app.show({.status = AppsStatus::READY,
              .confirming = AppRow{named("g", "Game"), AppAction::GET, false},
              .notice = CannotOpen{named("o", "Other")}});
    EXPECT_TRUE(app.showsText("Download Game?"));
    EXPECT_TRUE(app.showsText("Other could not be started."));
    app.click("OK");
    EXPECT_EQ(app.intents, (std::vector<AppsIntent>{intent::Dismiss{}}));

    app.show({.status = AppsStatus::READY, .notice = NoBrowser{}});
    EXPECT_TRUE(app.showsText("No web browser could be opened."));
    EXPECT_FALSE(app.showsText("Cancel"));
}

TEST(AppsScreenTest, TheSecondLineJoinsItsPartsWithAMiddleDot) {
    EXPECT_EQ(secondLineOf("Version 2", "This app"), "Version 2 \u00B7 This app");
    EXPECT_EQ(secondLineOf("Version 2", std::nullopt), "Version 2");
    EXPECT_EQ(secondLineOf(std::nullopt, "This app"), "This app");
    EXPECT_EQ(secondLineOf(std::nullopt, std::nullopt), "");

    ScreenApp app;
    app.show({.status = AppsStatus::READY,
              .rows = {AppRow{named("a", "Alpha", [](MorvaneApp& m) { m.version = "2.1"; }), std::nullopt, true},
                       AppRow{named("b", "Beta"), std::nullopt, true},
                       AppRow{named("c", "Gamma", [](MorvaneApp& m) { m.version = "3"; }), std::nullopt, false},
                       AppRow{named("d", "Delta"), std::nullopt, false}}});
    EXPECT_TRUE(app.showsText("Version 2.1 \u00B7 This app"));
    EXPECT_TRUE(app.showsText("This app"));
    EXPECT_TRUE(app.showsText("Version 3"));
    // Delta has its title alone: four titles, three second lines.
    int captions = 0;
    for (const auto& node : app.host.tester.semanticsTree(semantics::TreeMode::UNMERGED)) {
        for (const std::string& text : node.texts)
            captions += text.starts_with("Version") || text == "This app";
    }
    EXPECT_EQ(captions, 3);
    EXPECT_FALSE(app.showsText("View"));
}

TEST(AppsScreenTest, APressedRowIsInvertedAndATapOnItsButtonIsOnlyAnAct) {
    ScreenApp app;
    app.show({.status = AppsStatus::READY, .rows = {ROW}});
    const auto title = app.host.tester.onNode(semantics::hasText("Tunes"), semantics::TreeMode::UNMERGED).boundsInRoot;
    const design::theme::OrvelColors colors = design::theme::LightOrvelColors;
    // Just right of the icon, inside the row's padding: the row's own background.
    const int x = title.left - 6;
    const int y = (title.top + title.bottom) / 2;
    EXPECT_NE(app.host.pixel(x, y), colors.text);

    app.host.tester.press({float(x), float(y)});
    EXPECT_EQ(app.host.pixel(x, y), colors.text);
    EXPECT_EQ(app.host.inkOf(title, colors.text), colors.surface);
    app.host.tester.release({float(x), float(y)});
    EXPECT_EQ(app.intents, (std::vector<AppsIntent>{intent::ShowPage{ROW}}));
    EXPECT_NE(app.host.pixel(x, y), colors.text);

    app.click("View");
    EXPECT_EQ(app.intents, (std::vector<AppsIntent>{intent::ShowPage{ROW}, intent::Act{ROW}}));
}

TEST(AppsScreenTest, EachActionHasItsLabel) {
    ScreenApp app;
    app.show(
        {.status = AppsStatus::READY,
         .rows = {AppRow{named("a", "A"), AppAction::OPEN, false}, AppRow{named("b", "B"), AppAction::GET, false},
                  AppRow{named("c", "C"), AppAction::UPDATE, true}, AppRow{named("d", "D"), AppAction::VIEW, false}}});
    for (const char* label : {"Open", "Get", "Update", "View"})
        EXPECT_TRUE(app.showsText(label)) << label;
}

// One icon of the cache, shown while `url` is set.
struct IconApp {
    IconApp() {
        host.setContent([this] {
            if (shown.value())
                AppIcon(url.value(), icons);
        });
    }
    ~IconApp() { repository->holdIcons(false); }

    void showIcon(std::optional<std::string> next) {
        url.setValue(std::move(next));
        shown.setValue(true);
        host.tester.waitForIdle();
    }
    void hide() {
        shown.setValue(false);
        host.tester.waitForIdle();
    }
    std::size_t tagged(const std::string& tag) const { return host.tester.onAllNodesWithTag(tag).size(); }
    bool waitForTag(const std::string& tag) {
        return orv::testing::keepUntil([this] { host.tester.waitForIdle(); }, [&] { return tagged(tag) == 1; });
    }

    ComponentHost host{SCREEN};
    std::shared_ptr<testing::FakeAppsRepository> repository = std::make_shared<testing::FakeAppsRepository>();
    AppIcons icons{repository};
    ui::runtime::MutableState<std::optional<std::string>> url;
    ui::runtime::MutableState<bool> shown{false};
};

TEST(AppsScreenTest, IconsShowTheirStatesAndTheCacheKeepsThe32Newest) {
    IconApp app;
    // No address: the app's own icon at once, nothing asked.
    app.showIcon(std::nullopt);
    EXPECT_EQ(app.tagged("app-icon-missing"), 1u);
    EXPECT_TRUE(app.repository->iconRequests().empty());

    // No picture behind the address: loading, then the app's own icon.
    app.repository->holdIcons(true);
    app.showIcon("https://m.example/none.png");
    EXPECT_EQ(app.tagged("app-icon-loading"), 1u);
    app.repository->holdIcons(false);
    EXPECT_TRUE(app.waitForTag("app-icon-missing"));

    // A picture: loading, then the picture; shown again, at once and without a request.
    app.repository->setIcon("https://m.example/0.png", pngOf(0));
    app.showIcon("https://m.example/0.png");
    EXPECT_TRUE(app.waitForTag("app-icon"));
    app.hide();
    const std::size_t requests = app.repository->iconRequests().size();
    app.showIcon("https://m.example/0.png");
    EXPECT_EQ(app.tagged("app-icon"), 1u);
    EXPECT_EQ(app.repository->iconRequests().size(), requests);

    // 32 other pictures later it is gone from the cache.
    for (int i = 1; i <= 32; ++i) {
        const std::string url = "https://m.example/" + std::to_string(i) + ".png";
        app.repository->setIcon(url, pngOf(static_cast<std::uint8_t>(i)));
        app.showIcon(url);
        ASSERT_TRUE(app.waitForTag("app-icon")) << url;
    }
    app.hide();
    app.repository->holdIcons(true);
    app.showIcon("https://m.example/0.png");
    EXPECT_EQ(app.tagged("app-icon-loading"), 1u);
    app.repository->holdIcons(false);
    EXPECT_TRUE(app.waitForTag("app-icon"));
}

// The route over a real view model with fakes behind it.
TEST(AppsScreenTest, TheRouteSendsResumedOnEveryResumeAndCallsTheLatestBack) {
    auto main = platform::concurrent::MainDispatcher::forTests();
    ComponentHost host(SCREEN);
    auto repository = std::make_shared<testing::FakeAppsRepository>();
    auto actions = std::make_shared<testing::FakeAppActions>();
    repository->setCached({named("other", "Other", [](MorvaneApp& app) { app.pageUrl = "https://m.example/o"; })});
    repository->answer(
        core::apps::AppsLoaded{repository->cached() ? *repository->cached() : std::vector<MorvaneApp>{}});
    auto io = std::make_shared<testing::CountingDispatcher>();
    ui::lifecycle::ViewModelStore store(host.tester.sharedDispatcher());
    auto viewModel = store.getOrCreate<AppsViewModel>("", [&] {
        return std::make_shared<AppsViewModel>(
            repository, actions, [] {}, host.tester.sharedDispatcher(), io);
    });
    AppIcons icons(repository);
    ui::runtime::MutableState<int> backTarget{1};
    std::vector<int> backs;
    host.setContent(
        [&] {
            const int target = backTarget.value();
            AppsRoute(viewModel, icons, [&backs, target] { backs.push_back(target); });
        },
        false);
    ASSERT_TRUE(orv::testing::waitUntil([&] { return io->finished() >= 1; }));
    host.tester.waitForIdle();
    const std::size_t firstQueries = actions->installedQueries.size();
    EXPECT_GE(firstQueries, 1u);
    EXPECT_TRUE(host.tester.onAllNodes(semantics::hasText("Other"), semantics::TreeMode::UNMERGED).size() == 1);

    // Installed while away: the row offers OPEN once the window is focused again.
    actions->installed = {"other"};
    host.tester.setWindowFocused(false);
    host.tester.setWindowFocused(true);
    EXPECT_GT(actions->installedQueries.size(), firstQueries);
    EXPECT_EQ(host.tester.onAllNodes(semantics::hasText("Open"), semantics::TreeMode::UNMERGED).size(), 1u);

    backTarget.setValue(2);
    host.tester.waitForIdle();
    host.tester.performClick(host.tester.onNodeWithContentDescription("Back"));
    EXPECT_EQ(backs, std::vector<int>{2});
    store.clear();
    host.tester.waitForIdle();
}

}  // namespace
}  // namespace orv::feature::apps
