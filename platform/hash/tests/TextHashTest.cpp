#include "platform/hash/TextHash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace orv::platform::hash {
namespace {

TEST(TextHashTest, VersionHashes) {
    EXPECT_EQ(toBase16(textHash("")), "0");
    EXPECT_EQ(textHash("a.png:3"), 1612264277);
    EXPECT_EQ(toBase16(textHash("a.png:3")), "60193355");
    EXPECT_EQ(textHash("a.png:3,b.png:10"), -257674093);
    EXPECT_EQ(toBase16(textHash("a.png:3,b.png:10")), "-f5bcb6d");
    EXPECT_EQ(toBase16(std::numeric_limits<std::int32_t>::min()), "-80000000");
    // Counted in UTF-16 code units: U+1D400 is the two units D835 DC00.
    EXPECT_EQ(textHash("\xF0\x9D\x90\x80"), 31 * 0xD835 + 0xDC00);
}

}  // namespace
}  // namespace orv::platform::hash
