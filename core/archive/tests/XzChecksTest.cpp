#include "core/archive/XzChecks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orv::core::archive::xz {
namespace {

// A CRC one bit at a time, as it is defined: reflected, inverted before and after.
template <typename T>
T bitByBit(T polynomial, const std::uint8_t* bytes, std::size_t count) {
    T r = ~T{0};
    for (std::size_t i = 0; i < count; ++i) {
        r ^= bytes[i];
        for (int k = 0; k < 8; ++k) {
            r = (r & 1) != 0 ? (r >> 1) ^ polynomial : r >> 1;
        }
    }
    return ~r;
}

// The published check values, and every length up to 300 at every start modulo 16, whole and in two parts,
// equal to the definition: the tables' eight-byte steps, their tails, and the sixteen-byte folding of long runs.
TEST(XzChecks, MatchTheirDefinitionAtEveryLengthStartAndSplit) {
    const std::string nine = "123456789";
    const auto* text = reinterpret_cast<const std::uint8_t*>(nine.data());
    EXPECT_EQ(updateCrc32(0, text, nine.size()), 0xCBF43926u);
    EXPECT_EQ(updateCrc64(0, text, nine.size()), 0x995DC9BBDF1939FAull);

    std::vector<std::uint8_t> bytes(320);
    std::uint32_t seed = 1;
    for (auto& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t length = 0; length <= 300; ++length) {
            const std::uint8_t* from = bytes.data() + start;
            const std::uint64_t crc64 = bitByBit<std::uint64_t>(0xC96C5795D7870F42ull, from, length);
            const std::uint32_t crc32 = bitByBit<std::uint32_t>(0xEDB88320u, from, length);
            ASSERT_EQ(updateCrc64(0, from, length), crc64) << "start " << start << ", length " << length;
            ASSERT_EQ(updateCrc32(0, from, length), crc32) << "start " << start << ", length " << length;
            const std::size_t part = length / 3;
            ASSERT_EQ(updateCrc64(updateCrc64(0, from, part), from + part, length - part), crc64) << length;
            ASSERT_EQ(updateCrc32(updateCrc32(0, from, part), from + part, length - part), crc32) << length;
        }
    }
}

}  // namespace
}  // namespace orv::core::archive::xz
