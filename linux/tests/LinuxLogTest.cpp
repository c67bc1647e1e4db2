#include "linux/LinuxLog.hpp"
#include "linux/NowMs.hpp"

#include "platform/files/IoError.hpp"
#include "testing/WaitUntil.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace orv::linux {
namespace {

struct EmptyError : std::exception {
    const char* what() const noexcept override { return ""; }
};

TEST(LinuxLogTest, LinesAreExactlyThePrefixedMessages) {
    std::ostringstream out;
    LinuxLog log(out);
    log.info("m");
    log.warn("m");
    log.warn("");
    log.error("Could not open user.db", platform::files::IoError("Disk gone"));
    log.error("m", EmptyError());
    EXPECT_EQ(out.str(),
              "Orveltide: m\n"
              "Orveltide warning: m\n"
              "Orveltide warning: \n"
              "Orveltide error: Could not open user.db: orv::platform::files::IoError: Disk gone\n"
              "Orveltide error: m: orv::linux::(anonymous namespace)::EmptyError\n");
}

TEST(LinuxLogTest, LineBreaksInTextsAreEscapedSoOneCallIsOneLine) {
    std::ostringstream out;
    LinuxLog log(out);
    log.info("a\nOrveltide: forged\r");
    log.error("x\ny", std::runtime_error("first\nsecond"));
    EXPECT_EQ(out.str(),
              "Orveltide: a\\nOrveltide: forged\\r\n"
              "Orveltide error: x\\ny: std::runtime_error: first\\nsecond\n");
}

TEST(NowMsTest, FollowsTheWallClockInMilliseconds) {
    const auto wallMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Each reading lies between the wall clock's readings around it, however long the machine takes between them;
    // the second is taken once the wall clock has gone past the first, so it must have moved on too.
    const std::int64_t before = wallMs();
    const std::int64_t first = nowMs();
    std::int64_t between = 0;
    ASSERT_TRUE(orv::testing::waitUntil([&] { return (between = wallMs()) > first; }));
    const std::int64_t second = nowMs();
    const std::int64_t after = wallMs();
    EXPECT_GE(first, before);
    EXPECT_GE(second, between);
    EXPECT_LE(second, after);
    // 2020-01-01 in ms: a value in seconds or microseconds would be far off.
    EXPECT_GT(first, 1'577'836'800'000);
    EXPECT_LT(first, 1'577'836'800'000 * 10);
}

}  // namespace
}  // namespace orv::linux
