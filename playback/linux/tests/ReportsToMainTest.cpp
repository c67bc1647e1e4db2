#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "playback/linux/ReportsToMain.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::playback::linux {
namespace {

using player::EngineReport;
using player::reports::Ended;
using player::reports::Loaded;
using player::reports::Position;

struct ReportsToMainTest : ::testing::Test {
    orv::testing::PostSignal wakes;
    std::shared_ptr<platform::concurrent::MainDispatcher> main = orv::testing::pumpedMain(wakes);
    std::vector<EngineReport> heard;
    ReportsToMain reports{main, std::make_shared<ReportsToMain::Listener>(
                                    [this](const EngineReport& report) { heard.push_back(report); })};
};

// Watched, every report wakes the main thread and is told as it came.
TEST_F(ReportsToMainTest, WatchedEveryReportWakesTheMainThread) {
    reports.report(Loaded{1});
    reports.report(Position{1, 250});
    reports.report(Position{1, 500});
    EXPECT_EQ(wakes.posts(), 3u);
    main->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<EngineReport>{Loaded{1}, Position{1, 250}, Position{1, 500}}));
}

// Unwatched, positions wake nobody and only the newest of those that waited is told, at the main thread's next
// turn; a report of another kind wakes it and comes after the positions before it and before those after it.
TEST_F(ReportsToMainTest, UnwatchedPositionsWaitForTheNextTurnAndOnlyTheNewestIsTold) {
    reports.setPositionsWatched(false);
    reports.report(Position{1, 250});
    reports.report(Position{1, 500});
    reports.report(Position{1, 750});
    EXPECT_EQ(wakes.posts(), 0u);
    main->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<EngineReport>{Position{1, 750}}));

    heard.clear();
    reports.report(Position{1, 1000});
    reports.report(Position{1, 1250});
    reports.report(Ended{1});
    reports.report(Position{2, 0});
    reports.report(Loaded{2});
    EXPECT_EQ(wakes.posts(), 2u);
    main->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<EngineReport>{Position{1, 1250}, Ended{1}, Position{2, 0}, Loaded{2}}));

    // Watched again: the next position wakes the main thread.
    heard.clear();
    reports.setPositionsWatched(true);
    reports.report(Position{2, 250});
    EXPECT_EQ(wakes.posts(), 3u);
    main->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<EngineReport>{Position{2, 250}}));
}

}  // namespace
}  // namespace orv::playback::linux
