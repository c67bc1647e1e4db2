#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/database/tests/CatalogFixtures.hpp"
#include "core/userdata/UserData.hpp"
#include "feature/library/GameDetailViewModel.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
#include "testing/fakes/FakePlaybackController.hpp"

namespace orv::feature::library {
namespace {

namespace pc = platform::concurrent;

using orv::testing::pumpUntil;

std::shared_ptr<core::userdata::UserData> userDataAt(const std::filesystem::path& path) {
    return core::userdata::createUserData({.databasePath = path,
                                           .files = std::make_shared<platform::files::PosixFileSystem>(),
                                           .now = [] { return std::int64_t{1000}; },
                                           .logError = [](std::string_view, std::exception_ptr) {}});
}

TEST(GameDetailRealDataTest, TogglesLandInUserDbAndTheCatalogsChangesReachThePage) {
    orv::testing::TempDir dir;
    auto main = pc::MainDispatcher::forTests();
    auto catalogDb = core::database::createCatalogDatabase(dir / "catalog.db");
    auto contents = core::database::testing::smallCatalog(3);
    catalogDb->catalogDao().replaceCatalog(contents);
    pc::MutableStateFlow<std::string> language{std::string("en")};
    auto catalog = core::catalogdata::createCatalogRepository(catalogDb, language, pc::Dispatchers::background());
    auto userData = userDataAt(dir / "user.db");
    auto playback = std::make_shared<testing::fakes::FakePlaybackController>();
    ui::lifecycle::ViewModelStore store{main};
    auto vm = store.getOrCreate<GameDetailViewModel>("g1", [&] {
        return std::make_shared<GameDetailViewModel>("g1", catalog, playback, userData->favorites(),
                                                     userData->playlist());
    });
    auto collecting = vm->state().collect(main, [](const GameDetailState&) {});
    auto state = [&] { return vm->state().value(); };
    ASSERT_TRUE(pumpUntil(*main, [&] { return state().game.has_value(); }));
    EXPECT_EQ(state().game->title, "Alpha");
    ASSERT_EQ(state().tracks.size(), 3u);

    vm->onIntent(GameDetailIntent::ToggleTrackFavorite{"s1:1"});
    vm->onIntent(GameDetailIntent::ToggleGameInPlaylist{});
    ASSERT_TRUE(pumpUntil(*main, [&] { return state().tracks[1].isFavorite && state().tracks[2].inPlaylist; }));
    // Another opening of user.db reads what the page wrote.
    auto reopened = userDataAt(dir / "user.db");
    EXPECT_EQ(reopened->favorites()->allFavorites().tracks.at(0).id, "s1:1");
    EXPECT_EQ(reopened->playlist()->trackIds(), (std::vector<std::string>{"s1:0", "s1:1", "s1:2"}));

    contents.games[0].title = "Alpha Reborn";
    catalogDb->catalogDao().replaceCatalog(contents);
    ASSERT_TRUE(pumpUntil(*main, [&] { return state().game && state().game->title == "Alpha Reborn"; }));

    language.setValue("ja");
    ASSERT_TRUE(pumpUntil(*main, [&] { return state().game && state().game->title == "アルファ"; }));
    EXPECT_TRUE(state().tracks[1].isFavorite);
}

}  // namespace
}  // namespace orv::feature::library
