// The view model over the container's real controller: a temporary home, SDL's dummy audio and the built-in
// Tidewake tune.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "di/LinuxModule.hpp"
#include "di/ScreensModule.hpp"
#include "feature/player/PlayerViewModel.hpp"
#include "feature/player/tests/TemporaryHome.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::feature::player {
namespace {

namespace fs = std::filesystem;

class PlayerRoadTest : public ::testing::Test {
  protected:
    orv::testing::TempDir home;
    std::shared_ptr<platform::concurrent::MainDispatcher> main = platform::concurrent::MainDispatcher::forTests();
    std::unique_ptr<di::LinuxModule> module;
    std::unique_ptr<di::ScreensModule> screens;
    std::unique_ptr<ui::lifecycle::ViewModelStore> store;

    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        module = std::make_unique<di::LinuxModule>(testing::temporaryHome(home.path(), main));
        screens = std::make_unique<di::ScreensModule>(*module);
        store = std::make_unique<ui::lifecycle::ViewModelStore>(main);
    }
    void TearDown() override {
        store.reset();
        main->runUntilIdle();
        screens.reset();
        module.reset();
        main->runUntilIdle();
    }

    template <typename F>
    bool pumpUntil(F done) {
        return orv::testing::pumpUntil(*main, done);
    }
};

TEST_F(PlayerRoadTest, PlayPauseSeekAndAFavoriteReachTheControllerAndUserDb) {
    auto vm = store->getOrCreate<PlayerViewModel>("player", [&] { return screens->playerViewModel(); });
    module->catalogRefresher()->refresh();
    SQLite::Database catalog((home / "app/catalog.db").string());
    const std::string tidewake = catalog
                                     .execAndGet(
                                         "SELECT t.id FROM track t JOIN soundtrack_source s ON t.sourceId = s.id "
                                         "WHERE s.fileName = 'tidewake.nsf' AND t.subsongIndex = 0")
                                     .getString();
    auto controller = module->playbackController();
    controller->setQueue({{.id = tidewake, .metadata = {.title = "Tidewake"}}}, 0, false);
    auto watching = vm->state().collect(main, [](const PlayerUiState&) {});
    const auto ui = [&] { return vm->state().value(); };
    ASSERT_TRUE(pumpUntil([&] { return ui().hasTrack; }));

    vm->onIntent(intent::PlayPause{});
    ASSERT_TRUE(pumpUntil([&] { return ui().isPlaying; })) << ui();
    EXPECT_EQ(ui().durationMs, 158000) << "the default length and fade";
    vm->onIntent(intent::PlayPause{});
    ASSERT_TRUE(pumpUntil([&] { return !ui().isPlaying; }));
    EXPECT_FALSE(controller->state().value().playWhenReady);

    vm->onIntent(intent::SeekTo{0.5f});
    ASSERT_TRUE(pumpUntil([&] { return ui().positionMs == 79000; })) << ui();

    vm->onIntent(intent::ToggleFavorite{});
    ASSERT_TRUE(pumpUntil([&] { return ui().isFavorite; }));
    SQLite::Database db((home / "app/user.db").string());
    SQLite::Statement query(db, "SELECT trackId FROM favorite_track");
    ASSERT_TRUE(query.executeStep());
    EXPECT_EQ(query.getColumn(0).getString(), tidewake);
    EXPECT_FALSE(query.executeStep());

    vm->onIntent(intent::ToggleFavorite{});
    ASSERT_TRUE(pumpUntil([&] { return !ui().isFavorite; }));
}

}  // namespace
}  // namespace orv::feature::player
