#include "platform/bytes/LittleEndian.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orv::platform::bytes {
namespace {

TEST(LittleEndianTest, ReadsTheLowByteFirstAtAnyOffset) {
    const std::array<std::uint8_t, 10> b = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFF, 0x80};
    EXPECT_EQ(le16(b, 1), 0x0201);
    EXPECT_EQ(le16(b, 8), 0x80FF);
    EXPECT_EQ(le32(b, 1), 0x04030201u);
    EXPECT_EQ(le32(b, 6), 0x80FF0706u);  // the top bit stays a value bit
    EXPECT_EQ(le64(b, 1), 0xFF07060504030201u);
    EXPECT_EQ(le64(b, 2), 0x80FF070605040302u);
}

TEST(LittleEndianTest, WritesWhatItReads) {
    std::vector<std::uint8_t> b(6, 0xEE);
    putLe32(b, 1, 0x89ABCDEFu);
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0xEE, 0xEF, 0xCD, 0xAB, 0x89, 0xEE}));
    EXPECT_EQ(le32(b, 1), 0x89ABCDEFu);
}

}  // namespace
}  // namespace orv::platform::bytes
