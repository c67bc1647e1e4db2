#include "feature/apps/AppsViewModel.hpp"

#include "feature/apps/tests/AppsFakes.hpp"
#include "platform/concurrent/ThreadPool.hpp"

#include <gtest/gtest.h>

namespace orv::feature::apps {
namespace {

using core::apps::AppsFailed;
using core::apps::AppsLoaded;
using core::apps::AppsProblem;
using core::apps::MorvaneApp;
using testing::appOf;

MorvaneApp listedApp(std::string id, std::function<void(MorvaneApp&)> more = {}) {
    return appOf(std::move(id), [more](MorvaneApp& app) {
        app.listed = true;
        app.pageUrl = "https://m.example/" + app.id;
        if (more)
            more(app);
    });
}

class AppsViewModelTest : public ::testing::Test {
  protected:
    ~AppsViewModelTest() override {
        // Every load that started comes back to the main thread, where its cancelled job ends.
        repository->release();
        store.clear();
        testing::pumpUntil(*main, [&] { return io->finished() == io->posted(); });
        main->runUntilIdle();
    }

    std::shared_ptr<AppsViewModel> model() {
        return store.getOrCreate<AppsViewModel>("", [&] {
            return std::make_shared<AppsViewModel>(
                repository, actions, [this] { ++pauses; }, main, io);
        });
    }
    // The state once `loads` loads have delivered their results.
    AppsState settled(const std::shared_ptr<AppsViewModel>& viewModel, int loads) {
        testing::pumpUntil(*main, [&] { return io->finished() >= loads; });
        main->runUntilIdle();
        return viewModel->state().value();
    }
    std::vector<AppRow> rowsFor(const std::vector<MorvaneApp>& apps) { return rowsOf(apps, *actions); }

    std::shared_ptr<platform::concurrent::MainDispatcher> main = platform::concurrent::MainDispatcher::forTests();
    ui::lifecycle::ViewModelStore store{main};
    std::shared_ptr<testing::CountingDispatcher> io = std::make_shared<testing::CountingDispatcher>();
    std::shared_ptr<testing::FakeAppsRepository> repository = std::make_shared<testing::FakeAppsRepository>();
    std::shared_ptr<testing::FakeAppActions> actions = std::make_shared<testing::FakeAppActions>();
    int pauses = 0;
};

TEST_F(AppsViewModelTest, AKeptListShowsAtOnceAndAFailedReloadLeavesItAsItWas) {
    repository->setCached({listedApp("a"), appOf("hidden")});
    repository->hold();
    const auto viewModel = model();
    const AppsState ready{.status = AppsStatus::READY, .rows = rowsFor({listedApp("a")})};
    EXPECT_EQ(viewModel->state().value(), ready);

    repository->answer(AppsFailed{AppsProblem::SERVER});
    repository->release();
    EXPECT_EQ(settled(viewModel, 1), ready);
}

TEST_F(AppsViewModelTest, AKeptListIsReplacedByTheLoadedOne) {
    repository->setCached({listedApp("a")});
    repository->answer(AppsLoaded{{listedApp("b")}});
    const auto viewModel = model();
    EXPECT_EQ(settled(viewModel, 1), (AppsState{.status = AppsStatus::READY, .rows = rowsFor({listedApp("b")})}));
}

TEST_F(AppsViewModelTest, WithoutAKeptListItLoadsAndRetriesOnlyWhenNoLoadRuns) {
    repository->hold();
    const auto viewModel = model();
    EXPECT_EQ(viewModel->state().value(), AppsState{});

    // The first load is still held: a retry changes nothing.
    viewModel->onIntent(intent::Retry{});
    testing::pumpUntil(*main, [&] { return repository->loads() == 1; });
    main->runUntilIdle();
    EXPECT_EQ(repository->loads(), 1);

    repository->release();
    const AppsState failed = settled(viewModel, 1);
    EXPECT_EQ(failed, (AppsState{.status = AppsStatus::FAILED, .problem = AppsProblem::CONNECTION}));

    repository->hold();
    viewModel->onIntent(intent::Retry{});
    EXPECT_EQ(viewModel->state().value(), AppsState{});
    repository->answer(AppsLoaded{{listedApp("a")}});
    repository->release();
    EXPECT_EQ(settled(viewModel, 2), (AppsState{.status = AppsStatus::READY, .rows = rowsFor({listedApp("a")})}));

    // A retry from a shown list: loading with the rows kept, then a failure leaves FAILED with them.
    repository->hold();
    viewModel->onIntent(intent::Retry{});
    EXPECT_EQ(viewModel->state().value(),
              (AppsState{.status = AppsStatus::LOADING, .rows = rowsFor({listedApp("a")})}));
    repository->answer(AppsFailed{AppsProblem::SERVER});
    repository->release();
    EXPECT_EQ(
        settled(viewModel, 3),
        (AppsState{.status = AppsStatus::FAILED, .rows = rowsFor({listedApp("a")}), .problem = AppsProblem::SERVER}));
}

TEST_F(AppsViewModelTest, ABuildWithoutAServerForTheListNeverLoadsItAndOffersNoRetry) {
    repository->setOffered(false);
    repository->setCached({listedApp("a")});
    const auto viewModel = model();
    EXPECT_EQ(viewModel->state().value(), AppsState{.status = AppsStatus::NOT_OFFERED});
    viewModel->onIntent(intent::Retry{});
    viewModel->onIntent(intent::Resumed{});
    main->runUntilIdle();
    EXPECT_EQ(io->posted(), 0);
    EXPECT_EQ(repository->loads(), 0);
    EXPECT_EQ(viewModel->state().value(), AppsState{.status = AppsStatus::NOT_OFFERED});
}

TEST_F(AppsViewModelTest, ActionsOpenAppsAndLinksOrConfirmDownloads) {
    actions->downloads = true;
    actions->installed = {"other"};
    const MorvaneApp other = listedApp("other");
    const MorvaneApp getter = listedApp("getter", [](MorvaneApp& app) { app.downloadUrl = "https://m.example/g"; });
    const MorvaneApp bare = appOf("bare", [](MorvaneApp& app) { app.listed = true; });
    repository->setCached({other, getter, bare});
    const auto viewModel = model();
    settled(viewModel, 1);
    const std::vector<AppRow> rows = viewModel->state().value().rows;
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].action, AppAction::OPEN);
    ASSERT_EQ(rows[1].action, AppAction::GET);
    ASSERT_EQ(rows[2].action, std::nullopt);

    // OPEN: playback pauses when the app starts; a failed start is a notice.
    viewModel->onIntent(intent::Act{rows[0]});
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(viewModel->state().value().notice, std::nullopt);
    actions->opens = false;
    viewModel->onIntent(intent::Act{rows[0]});
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(viewModel->state().value().notice, AppsNotice(CannotOpen{other}));
    viewModel->onIntent(intent::Dismiss{});

    // No action: nothing.
    const AppsState before = viewModel->state().value();
    viewModel->onIntent(intent::Act{rows[2]});
    viewModel->onIntent(intent::ShowPage{rows[2]});
    EXPECT_EQ(viewModel->state().value(), before);

    // GET waits for the confirmation; Dismiss opens nothing.
    viewModel->onIntent(intent::Act{rows[1]});
    EXPECT_EQ(viewModel->state().value().confirming, rows[1]);
    EXPECT_TRUE(actions->openedLinks.empty());
    viewModel->onIntent(intent::Dismiss{});
    EXPECT_EQ(viewModel->state().value().confirming, std::nullopt);
    EXPECT_TRUE(actions->openedLinks.empty());

    // Confirmed: the download link; refused by the platform: the no-browser notice.
    viewModel->onIntent(intent::Act{rows[1]});
    actions->linksOpen = false;
    viewModel->onIntent(intent::ConfirmDownload{});
    EXPECT_EQ(actions->openedLinks, std::vector<std::string>{"https://m.example/g"});
    EXPECT_EQ(viewModel->state().value().confirming, std::nullopt);
    EXPECT_EQ(viewModel->state().value().notice, AppsNotice(NoBrowser{}));

    // Nothing confirming: nothing. A confirmation and a notice go together.
    viewModel->onIntent(intent::ConfirmDownload{});
    EXPECT_EQ(actions->openedLinks.size(), 1u);
    viewModel->onIntent(intent::Act{rows[1]});
    ASSERT_TRUE(viewModel->state().value().confirming && viewModel->state().value().notice);
    viewModel->onIntent(intent::Dismiss{});
    EXPECT_EQ(viewModel->state().value().confirming, std::nullopt);
    EXPECT_EQ(viewModel->state().value().notice, std::nullopt);
}

TEST_F(AppsViewModelTest, AConfirmationWithoutADownloadLinkOpensNothing) {
    actions->downloads = true;
    repository->setCached({listedApp("a")});
    const auto viewModel = model();
    settled(viewModel, 1);
    AppRow confirmed{listedApp("a"), AppAction::GET, false};
    viewModel->onIntent(intent::Act{confirmed});
    viewModel->onIntent(intent::ConfirmDownload{});
    EXPECT_TRUE(actions->openedLinks.empty());
    EXPECT_EQ(viewModel->state().value().confirming, std::nullopt);
    EXPECT_EQ(viewModel->state().value().notice, std::nullopt);
}

TEST_F(AppsViewModelTest, PagesFallBackToTheDownloadLink) {
    const MorvaneApp onlyDownload = appOf("d", [](MorvaneApp& app) { app.downloadUrl = "https://m.example/d"; });
    const MorvaneApp paged = listedApp("p", [](MorvaneApp& app) { app.downloadUrl = "https://m.example/pd"; });
    const auto viewModel = model();
    viewModel->onIntent(intent::ShowPage{AppRow{onlyDownload, std::nullopt, false}});
    viewModel->onIntent(intent::ShowPage{AppRow{paged, AppAction::VIEW, false}});
    viewModel->onIntent(intent::Act{AppRow{paged, AppAction::VIEW, false}});
    EXPECT_EQ(actions->openedLinks,
              (std::vector<std::string>{"https://m.example/d", "https://m.example/p", "https://m.example/p"}));
    EXPECT_EQ(pauses, 0);
}

TEST_F(AppsViewModelTest, ResumedRecomputesTheRowsWithoutALoad) {
    repository->setCached({listedApp("other")});
    const auto viewModel = model();
    settled(viewModel, 1);
    EXPECT_EQ(viewModel->state().value().rows.at(0).action, AppAction::VIEW);

    actions->installed = {"other"};
    viewModel->onIntent(intent::Resumed{});
    EXPECT_EQ(viewModel->state().value().rows.at(0).action, AppAction::OPEN);
    actions->installed.clear();
    viewModel->onIntent(intent::Resumed{});
    EXPECT_EQ(viewModel->state().value().rows.at(0).action, AppAction::VIEW);
    main->runUntilIdle();
    EXPECT_EQ(repository->loads(), 1);
}

TEST_F(AppsViewModelTest, EachBackIsOneNavigateBackAndTheStateStays) {
    repository->hold();
    const auto viewModel = model();
    std::vector<AppsEffect> effects;
    const auto subscription =
        viewModel->effects().collect(main, [&](const AppsEffect& effect) { effects.push_back(effect); });
    const AppsState before = viewModel->state().value();
    viewModel->onIntent(intent::Back{});
    viewModel->onIntent(intent::Back{});
    main->runUntilIdle();
    EXPECT_EQ(effects, (std::vector{AppsEffect::NavigateBack, AppsEffect::NavigateBack}));
    EXPECT_EQ(viewModel->state().value(), before);
}

TEST_F(AppsViewModelTest, EffectsPastTheBufferAreDropped) {
    const auto viewModel = model();
    for (std::size_t i = 0; i < AppsViewModel::EFFECTS_CAPACITY + 5; ++i)
        viewModel->onIntent(intent::Back{});
    std::size_t received = 0;
    const auto subscription = viewModel->effects().collect(main, [&](const AppsEffect&) { ++received; });
    main->runUntilIdle();
    EXPECT_EQ(received, AppsViewModel::EFFECTS_CAPACITY);
}

}  // namespace
}  // namespace orv::feature::apps
