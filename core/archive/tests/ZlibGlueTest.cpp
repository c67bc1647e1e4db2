#include "core/archive/ZlibGlue.hpp"

#include <gtest/gtest.h>

#include <random>

#include "testing/ZipFixture.hpp"

namespace orv::core::archive {
namespace {

using orv::testing::inflateWrapped;
using orv::testing::rawDeflate;

std::vector<uint8_t> sampleData(size_t size, uint32_t seed = 7) {
    // Compressible but not trivial: words from a small alphabet.
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    for (auto& b : data) {
        b = static_cast<uint8_t>('a' + random() % 6);
    }
    return data;
}

TEST(ZlibInflate, GivesTheDataWhateverTheExpectedSize) {
    const std::vector<uint8_t> data = sampleData(100000);
    const std::vector<uint8_t> deflated = rawDeflate(data);
    for (const int32_t expected : {0, 1, 99999, 100000, 100001, 50000000, -5}) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(zlibInflate(deflated, 200000, expected), data);
        EXPECT_EQ(platformInflate(deflated, 100000, expected), data);
    }
}

TEST(ZlibInflate, OutputOfExactlyTheLimitFitsAndOneByteMoreDoesNot) {
    const std::vector<uint8_t> data = sampleData(4096);
    const std::vector<uint8_t> deflated = rawDeflate(data);
    struct Case {
        int32_t maxBytes;
        int32_t expected;
        bool fits;
    };
    for (const Case c : {Case{4096, 4096, true}, Case{4096, 1, true}, Case{4095, 4096, false}, Case{4095, 4095, false},
                         Case{4095, 0, false}, Case{1, 1, false}, Case{0, 0, false}, Case{-1, 10, false}}) {
        SCOPED_TRACE(::testing::Message() << c.maxBytes << " " << c.expected);
        EXPECT_EQ(zlibInflate(deflated, c.maxBytes, c.expected).has_value(), c.fits);
    }
}

TEST(ZlibInflate, EmptyDeflateStreamFitsALimitOfZero) {
    const std::vector<uint8_t> deflated = rawDeflate({});
    EXPECT_EQ(zlibInflate(deflated, 0, 0), std::vector<uint8_t>{});
    EXPECT_EQ(zlibInflate(deflated, 10, 10), std::vector<uint8_t>{});
}

TEST(ZlibInflate, DamagedOrTruncatedDataGivesNothingPartial) {
    const std::vector<uint8_t> data = sampleData(20000);
    const std::vector<uint8_t> deflated = rawDeflate(data);
    const std::vector<uint8_t> cut(deflated.begin(),
                                   deflated.begin() + static_cast<std::ptrdiff_t>(deflated.size() / 2));
    EXPECT_EQ(zlibInflate(cut, 1 << 20, 20000), std::nullopt);
    EXPECT_EQ(zlibInflate({}, 1 << 20, 0), std::nullopt);
    // Block type 11 is reserved: a data error.
    EXPECT_EQ(zlibInflate(std::vector<uint8_t>{0x07, 0x00}, 100, 100), std::nullopt);
    // A zlib-wrapped stream is no raw deflate data.
    EXPECT_EQ(zlibInflate(std::vector<uint8_t>{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, 100, 1), std::nullopt);
}

TEST(PlatformCrc32, IsTheStandardCrcReadAsSigned) {
    EXPECT_EQ(platformCrc32({}), 0);
    // The check value of CRC-32: 0xCBF43926, top bit set, so negative.
    EXPECT_EQ(platformCrc32(testing::bytesOf("123456789")), static_cast<int32_t>(0xCBF43926u));
    EXPECT_LT(platformCrc32(testing::bytesOf("123456789")), 0);
    EXPECT_EQ(platformCrc32(testing::bytesOf("a")), static_cast<int32_t>(0xE8B7BE43u));
    const std::vector<uint8_t> data = sampleData(70000);
    EXPECT_EQ(platformCrc32(data), static_cast<int32_t>(testing::zlibCrc(data)));
}

TEST(PlatformGzip, EmptyInputIsAValidTwentyByteMember) {
    const std::vector<uint8_t> member = platformGzip({});
    ASSERT_EQ(member.size(), 20u);
    EXPECT_EQ(member[0], 0x1F);
    EXPECT_EQ(member[1], 0x8B);
    EXPECT_EQ(member[2], 0x08);
    EXPECT_EQ(member[3], 0x00);  // no name, extra field or comment
    EXPECT_EQ(inflateWrapped(member, 31), std::vector<uint8_t>{});
}

TEST(PlatformGzip, MembersInflateToTheirInput) {
    for (const size_t size : {size_t{1}, size_t{65536}, size_t{300000}}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> data = sampleData(size, static_cast<uint32_t>(size));
        const std::vector<uint8_t> member = platformGzip(data);
        EXPECT_EQ(inflateWrapped(member, 31), data);
    }
    // Incompressible input grows a little; the output buffer has to make room for it.
    std::mt19937 random(3);
    std::vector<uint8_t> noise(200000);
    for (auto& b : noise) {
        b = static_cast<uint8_t>(random());
    }
    EXPECT_EQ(inflateWrapped(platformGzip(noise), 31), noise);
}

TEST(ZlibDeflate, RawDataInflatesToItsInputAtEveryLevel) {
    std::mt19937 random(5);
    std::vector<uint8_t> noise(200000);
    for (auto& b : noise) {
        b = static_cast<uint8_t>(random());
    }
    std::vector<uint8_t> mostlyZeros(400000, 0);
    for (size_t i = 0; i < mostlyZeros.size(); i += 997) {
        mostlyZeros[i] = static_cast<uint8_t>(i);
    }
    for (const int level : {1, 9}) {
        for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{}, sampleData(65536, 7), noise, mostlyZeros}) {
            SCOPED_TRACE(::testing::Message() << "level " << level << ", " << data.size() << " bytes");
            const std::vector<uint8_t> deflated = zlibDeflate(data, level);
            EXPECT_EQ(zlibInflate(deflated, static_cast<int32_t>(data.size()), static_cast<int32_t>(data.size())),
                      data);
        }
    }
    EXPECT_LT(zlibDeflate(mostlyZeros, 1).size(), mostlyZeros.size() / 20);
}

}  // namespace
}  // namespace orv::core::archive
