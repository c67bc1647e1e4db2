#include "testing/fakes/FakeCatalogRepository.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/concurrent/MainDispatcher.hpp"
#include "testing/fakes/RecordBuilders.hpp"

namespace orv::testing::fakes {
namespace {

using core::model::GameDetail;

TEST(FakeCatalogRepositoryTest, DetailsAnswerTheFlowsAndTheQueries) {
    auto main = platform::concurrent::MainDispatcher::forTests();
    FakeCatalogRepository catalog;
    GameDetail zeta = detailOf(gameOf("z", "Zeta"), 2);
    GameDetail empty = detailOf(gameOf("e", "Empty"), 0);
    catalog.details.set({zeta, empty});

    std::vector<std::optional<GameDetail>> seen;
    auto subscription = catalog.observeGameDetail("z").collect(main, [&](const auto& d) { seen.push_back(d); });
    main->runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], zeta);

    zeta.game.title = "Zeta 2";
    catalog.putDetail(zeta);
    catalog.putDetail(empty);  // another game's change leaves this game's flow alone
    main->runUntilIdle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1]->game.title, "Zeta 2");

    EXPECT_EQ(catalog.getGameDetail("z"), zeta);
    EXPECT_EQ(catalog.getGameDetail("none"), std::nullopt);
    EXPECT_EQ(catalog.gameDetailCalls(), 2);
    // A game without tracks is never wholly among a set; one track of two is not enough.
    EXPECT_EQ(catalog.gamesWhollyAmong({"z:1", "z:2", "x"}), (core::catalogdata::GameIdSet{"z"}));
    EXPECT_EQ(catalog.gamesWhollyAmong({"z:1"}), core::catalogdata::GameIdSet{});
    EXPECT_EQ(catalog.gamesWhollyAmongCalls(), 2);
}

TEST(FakeCatalogRepositoryTest, AWithheldSourceDeliversNothingUntilSet) {
    auto main = platform::concurrent::MainDispatcher::forTests();
    FakeCatalogRepository catalog;
    catalog.building.withhold();
    std::vector<bool> seen;
    auto subscription = catalog.observeIsBuilding().collect(main, [&](bool b) { seen.push_back(b); });
    main->runUntilIdle();
    EXPECT_TRUE(seen.empty());
    catalog.building.set(true);
    main->runUntilIdle();
    EXPECT_EQ(seen, std::vector<bool>{true});
}

TEST(FakeCatalogRepositoryTest, QueriesWaitAtTheGate) {
    FakeCatalogRepository catalog;
    catalog.details.set({detailOf(gameOf("g", "G"), 1)});
    catalog.hold();
    auto answer = std::async(std::launch::async, [&] { return catalog.getGameDetail("g"); });
    catalog.awaitWaiting(1);
    EXPECT_EQ(catalog.waiting(), 1);
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "answered while held";
    catalog.release();
    EXPECT_TRUE(answer.get().has_value());
    EXPECT_EQ(catalog.waiting(), 0);
}

}  // namespace
}  // namespace orv::testing::fakes
