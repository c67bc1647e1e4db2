#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "core/userdata/UserData.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "di/LinuxModule.hpp"
#include "feature/favorites/FavoritesScreen.hpp"
#include "feature/favorites/tests/FavoritesFakes.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "shared/music/NsfMaker.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::feature::favorites {
namespace {

namespace fs = std::filesystem;
namespace pc = platform::concurrent;
using design::component::testing::ComponentHost;
using ui::semantics::hasContentDescription;
using ui::semantics::hasText;

// Pumps the tester until `done` holds (the repositories work on pools).
template <typename Done>
bool pumpUntil(ComponentHost& host, Done done) {
    return orv::testing::keepUntil([&host] { host.tester.waitForIdle(); }, done);
}

TEST(FavoritesRouteTest, NavigateEffectsReachTheLatestCallback) {
    ComponentHost host({.width = 800, .height = 600, .density = {1}});
    auto favorites = std::make_shared<testing::GatedFavorites>();
    auto catalog = std::make_shared<testing::FakeCatalog>();
    catalog->addGame("g1", "Aleste");
    favorites->inner.setGameFavorite("g1", true);
    auto main = host.tester.sharedDispatcher();
    auto model = host.tester.viewModelStore().getOrCreate<FavoritesViewModel>("", [&] {
        return std::make_shared<FavoritesViewModel>(favorites, catalog, std::make_shared<testing::FakeController>(),
                                                    std::make_shared<core::userdata::UnsavedPlaylistRepository>(), main,
                                                    FavoritesViewModelOptions{.io = main});
    });
    std::vector<std::string> opened;
    ui::runtime::MutableState<std::string> prefix{std::string("first:")};
    host.setContent([&] {
        const std::string tag = prefix.value();
        FavoritesRoute(model, [&opened, tag](const std::string& id) { opened.push_back(tag + id); });
    });
    ASSERT_TRUE(pumpUntil(host, [&] { return !host.tester.onAllNodes(hasText("Aleste")).empty(); }));
    host.tester.performClick(host.tester.onNode(hasText("Aleste")));
    prefix.setValue("second:");
    host.tester.waitForIdle();
    host.tester.performClick(host.tester.onNode(hasText("Aleste")));
    EXPECT_EQ(opened, (std::vector<std::string>{"first:g1", "second:g1"}));
}

// The first value of a flow, collected on the background pool.
template <typename T>
T firstValue(const pc::Flow<T>& flow, std::function<bool(const T&)> accept) {
    std::promise<T> promise;
    std::once_flag once;
    auto subscription = flow.collect(pc::Dispatchers::background(), [&](const T& value) {
        if (accept(value))
            std::call_once(once, [&] { promise.set_value(value); });
    });
    auto future = promise.get_future();
    if (future.wait_for(orv::testing::HANG_GUARD) != std::future_status::ready)
        throw std::runtime_error("The flow gave no value");
    return future.get();
}

// The real repositories over a temporary user.db and a catalog.db built from test-made NSF files.
TEST(FavoritesRouteTest, AHeartClickedOnTheScreenReachesUserDbAndTheRowStays) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    orv::testing::TempDir home;
    fs::create_directories(home / "bundle" / "nsf");
    {
        const auto bytes = shared::music::makeNsf({.songCount = 2, .title = "Aleste"});
        std::ofstream(home / "bundle" / "nsf" / "aleste.nsf", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ComponentHost host({.width = 800, .height = 600, .density = {1}});
    auto main = host.tester.sharedDispatcher();
    auto module = std::make_unique<di::LinuxModule>(di::LinuxModuleOptions{
        .bundle = home / "bundle",
        .buildVersion = "test",
        .environment = [app = (home / "app").string()](const std::string& name) -> std::optional<std::string> {
            if (name == "ORVELTIDE_HOME")
                return app;
            return std::nullopt;
        },
        .main = main,
        .log = {},
        .untitledTrackTitle = [](std::int32_t position) { return "Untitled " + std::to_string(position); },
    });
    module->catalogRefresher()->refresh();
    const auto listings = firstValue<core::catalogdata::TrackListings>(
        module->catalogRepository()->observeAllTracks(), [](const auto& all) { return all->size() == 2; });
    const std::string trackId = listings->at(1).track.id;
    auto favorites = module->favoritesRepository();
    favorites->setTrackFavorite(trackId, true);

    auto model = host.tester.viewModelStore().getOrCreate<FavoritesViewModel>("", [&] {
        return std::make_shared<FavoritesViewModel>(favorites, module->catalogRepository(),
                                                    std::make_shared<testing::FakeController>(),
                                                    module->playlistRepository(), pc::Dispatchers::background());
    });
    host.setContent([&] { FavoritesRoute(model, [](const std::string&) {}); });
    ASSERT_TRUE(pumpUntil(
        host, [&] { return host.tester.onAllNodes(hasContentDescription("Remove from favorites")).size() == 1; }));
    const auto title = host.tester.onNode(hasText("Track 2"));
    host.tester.performClick(host.tester.onNode(hasContentDescription("Remove from favorites")));

    // A second repository on the same file sees the change.
    auto second = core::userdata::createUserData({.databasePath = home / "app" / "user.db",
                                                  .files = std::make_shared<platform::files::PosixFileSystem>(),
                                                  .io = pc::Dispatchers::io(),
                                                  .now = [] { return std::int64_t{0}; },
                                                  .logError = {},
                                                  .recordCrash = {}});
    ASSERT_TRUE(pumpUntil(host, [&] { return second->favorites()->allFavorites().tracks.empty(); }));
    ASSERT_TRUE(
        pumpUntil(host, [&] { return host.tester.onAllNodes(hasContentDescription("Add to favorites")).size() == 1; }));
    EXPECT_EQ(host.tester.onNode(hasText("Track 2")).boundsInRoot, title.boundsInRoot);  // in its place
    host.setContent([] {});
    host.tester.viewModelStore().clear();
    host.tester.waitForIdle();
    module.reset();
    main->runUntilIdle();
}

}  // namespace
}  // namespace orv::feature::favorites
