// Both CRCs are table-driven eight bytes at a time ("slicing by eight"): table k gives the CRC of a byte followed
// by k zero bytes, so one step folds eight input bytes with eight look-ups instead of eight dependent ones.
// On x86-64 processors with carry-less multiplication, long runs of the CRC-64 (the check of a block's whole
// output) are folded sixteen bytes at a time instead: the 128 bits in hand, times x^128 modulo the polynomial,
// are two carry-less products with constants, added to the next sixteen bytes; the last sixteen go through
// the tables.
#include "core/archive/XzChecks.hpp"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

namespace {

// x^power modulo the CRC-64 polynomial (x^64 + 0x42F0E1EBA9EA3693, the bit-reflection of 0xC96C5795D7870F42),
// bit-reflected as the register holds it.
constexpr std::uint64_t reflectedPowerOfX(int power) {
    std::uint64_t r = 1;
    for (int i = 0; i < power; ++i) {
        r = (r << 1) ^ ((r >> 63) != 0 ? 0x42F0E1EBA9EA3693ull : 0);
    }
    std::uint64_t reflected = 0;
    for (int i = 0; i < 64; ++i) {
        reflected |= ((r >> i) & 1) << (63 - i);
    }
    return reflected;
}

// The reflected product of two 64-bit halves lands one bit low, hence x^191 and x^127 for a fold by 128 bits.
constexpr std::uint64_t FOLD_LOW = reflectedPowerOfX(191);
constexpr std::uint64_t FOLD_HIGH = reflectedPowerOfX(127);

#if defined(__x86_64__)
constexpr std::size_t FOLD_MIN_BYTES = 64;

bool canFold() {
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return available;
}

// The register after `count` bytes (at least 32, a multiple of 16) from register `r`.
[[gnu::target("pclmul,sse4.1")]] std::uint64_t foldCrc64(std::uint64_t r, const std::uint8_t* bytes,
                                                         std::size_t count) {
    const __m128i constants = _mm_set_epi64x(static_cast<long long>(FOLD_HIGH), static_cast<long long>(FOLD_LOW));
    __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)),
                              _mm_cvtsi64_si128(static_cast<long long>(r)));
    for (std::size_t at = 16; at < count; at += 16) {
        x = _mm_xor_si128(
            _mm_xor_si128(_mm_clmulepi64_si128(x, constants, 0x00), _mm_clmulepi64_si128(x, constants, 0x11)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)));
    }
    std::array<std::uint8_t, 16> last{};
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last.data()), x);
    std::uint64_t folded = 0;
    for (const std::uint8_t byte : last) {
        folded = CRC64_TABLES[0][(folded ^ byte) & 0xFF] ^ (folded >> 8);
    }
    return folded;
}
#endif

}  // namespace

std::uint64_t updateCrc64(std::uint64_t crc, const std::uint8_t* bytes, std::size_t count) {
    const auto& t = CRC64_TABLES;
    std::uint64_t r = ~crc;
#if defined(__x86_64__)
    if (count >= FOLD_MIN_BYTES && canFold()) {
        const std::size_t folded = count / 16 * 16;
        r = foldCrc64(r, bytes, folded);
        bytes += folded;
        count -= folded;
    }
#endif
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
