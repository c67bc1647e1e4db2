#include "platform/log/ProcessLog.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/RecordingLog.hpp"

namespace orv::platform::log {
namespace {

TEST(ProcessLogTest, WritesLinesOnStandardOutputUntilReplacedAndAgainAfterwards) {
    ::testing::internal::CaptureStdout();
    processLog().warn("before");
    {
        orv::testing::RecordingLog outer;
        const ScopedProcessLog toOuter(outer);
        processLog().info("outer");
        {
            orv::testing::RecordingLog inner;
            const ScopedProcessLog toInner(inner);
            processLog().error("inner", std::runtime_error("why"));
            EXPECT_EQ(inner.lines(), std::vector<std::string>{"error: inner: why"});
        }
        processLog().warn("outer again");
        EXPECT_EQ(outer.lines(), (std::vector<std::string>{"info: outer", "warn: outer again"}));
    }
    processLog().info("after");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Orveltide warning: before\nOrveltide: after\n");
}

}  // namespace
}  // namespace orv::platform::log
