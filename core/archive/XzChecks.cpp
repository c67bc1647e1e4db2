// Both CRCs are table-driven eight bytes at a time ("slicing by eight"): table k gives the CRC of a byte followed
// by k zero bytes, so one step folds eight input bytes with eight look-ups instead of eight dependent ones.
#include "core/archive/XzChecks.hpp"

#include <array>

#include "platform/bytes/LittleEndian.hpp"

namespace orv::core::archive::xz {

namespace {

template <typename T, T POLYNOMIAL>
constexpr std::array<std::array<T, 256>, 8> makeTables() {
    std::array<std::array<T, 256>, 8> tables{};
    for (T i = 0; i < 256; ++i) {
        T r = i;
        for (int k = 0; k < 8; ++k) {
            r = (r & 1) != 0 ? (r >> 1) ^ POLYNOMIAL : r >> 1;
        }
        tables[0][i] = r;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            const T previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr auto CRC32_TABLES = makeTables<std::uint32_t, 0xEDB88320u>();
constexpr auto CRC64_TABLES = makeTables<std::uint64_t, 0xC96C5795D7870F42ull>();

}  // namespace

std::uint32_t updateCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    const auto& t = CRC32_TABLES;
    std::uint32_t r = ~crc;
    for (; count >= 8; bytes += 8, count -= 8) {
        const std::uint32_t one = platform::bytes::le32({bytes, 8}, 0) ^ r;
        const std::uint32_t two = platform::bytes::le32({bytes, 8}, 4);
        r = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^ t[3][two & 0xFF] ^
            t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
    }
    for (; count > 0; ++bytes, --count) {
        r = t[0][(r ^ *bytes) & 0xFF] ^ (r >> 8);
    }
    return ~r;
}

std::uint64_t updateCrc64(std::uint64_t crc, const std::uint8_t* bytes, std::size_t count) {
    const auto& t = CRC64_TABLES;
    std::uint64_t r = ~crc;
    for (; count >= 8; bytes += 8, count -= 8) {
        r ^= platform::bytes::le64({bytes, 8}, 0);
        r = t[7][r & 0xFF] ^ t[6][(r >> 8) & 0xFF] ^ t[5][(r >> 16) & 0xFF] ^ t[4][(r >> 24) & 0xFF] ^
            t[3][(r >> 32) & 0xFF] ^ t[2][(r >> 40) & 0xFF] ^ t[1][(r >> 48) & 0xFF] ^ t[0][r >> 56];
    }
    for (; count > 0; ++bytes, --count) {
        r = t[0][(r ^ *bytes) & 0xFF] ^ (r >> 8);
    }
    return ~r;
}

}  // namespace orv::core::archive::xz
