#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "design/format/PlaybackTime.hpp"

namespace orv::design::format {
namespace {

TEST(PlaybackTimeTest, writesMinutesBelowAnHourAndHoursFromThereWithoutLimit) {
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "0:00"},
        {-1, "0:00"},
        {-3'600'000, "0:00"},
        {std::numeric_limits<int64_t>::min(), "0:00"},
        {999, "0:00"},
        {9'999, "0:09"},
        {59'999, "0:59"},
        {60'000, "1:00"},
        {61'000, "1:01"},
        {600'000, "10:00"},
        {3'599'999, "59:59"},
        {3'600'000, "1:00:00"},
        {3'661'000, "1:01:01"},
        {36'000'000, "10:00:00"},
        {360'000'000, "100:00:00"},
        {std::numeric_limits<int64_t>::max(), "2562047788015:12:55"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(formatPlaybackTime(ms), text) << ms;
}

}  // namespace
}  // namespace orv::design::format
