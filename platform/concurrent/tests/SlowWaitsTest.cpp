#include "platform/concurrent/SlowWaits.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/RecordingLog.hpp"

namespace orv::platform::concurrent {
namespace {

// A wait is told once, as it ends, when it reached the threshold: with the subject, what was waited on and the
// time to a tenth of a second; shorter ones say nothing.
TEST(SlowWaitsTest, TellsEachWaitAtOrPastTheThresholdOnceAsItEnds) {
    struct Case {
        std::int64_t tookMs;
        std::vector<std::string> lines;
    };
    for (const Case& c :
         {Case{0, {}}, Case{1'999, {}}, Case{2'000, {"warn: Song.minigsf: waited 2.0 s for the decoder"}},
          Case{13'260, {"warn: Song.minigsf: waited 13.3 s for the decoder"}}}) {
        VirtualClock clock(500);
        const auto log = std::make_shared<orv::testing::RecordingLog>();
        const SlowWaits waits(log, clock);
        {
            SlowWaits::Wait wait = waits.begin("Song.minigsf", "the decoder");
            clock.setNowMs(500 + c.tookMs);
            EXPECT_TRUE(log->lines().empty()) << "nothing is told while it lasts";
            SlowWaits::Wait moved = std::move(wait);
            moved.end();
            clock.setNowMs(60'000);
            moved.end();
        }
        EXPECT_EQ(log->lines(), c.lines) << c.tookMs << " ms";
    }
}

// A wait that ends by an exception is told as well: the stall is what somebody saw, whatever came of it.
TEST(SlowWaitsTest, AWaitLeftByAnExceptionIsTold) {
    VirtualClock clock;
    const auto log = std::make_shared<orv::testing::RecordingLog>();
    const SlowWaits waits(log, clock);
    EXPECT_THROW(
        {
            const SlowWaits::Wait wait = waits.begin("a.gsf", "its helper to start");
            clock.setNowMs(4'000);
            throw std::runtime_error("no helper");
        },
        std::runtime_error);
    EXPECT_EQ(log->lines(), std::vector<std::string>{"warn: a.gsf: waited 4.0 s for its helper to start"});
}

}  // namespace
}  // namespace orv::platform::concurrent
