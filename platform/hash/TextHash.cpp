/*
 * Hashes text to a 32-bit number and writes such numbers in signed base 16; neither function keeps
 * state.
 */
#include "platform/hash/TextHash.hpp"

#include "platform/text/Utf16.hpp"

namespace orv::platform::hash {

std::int32_t textHash(std::string_view utf8) {
    // Unsigned, because overflow then wraps, where signed overflow is undefined. "ab" gives 31 *
    // 97 + 98 = 3105.
    std::uint32_t hash = 0;
    for (const char16_t unit : platform::text::toUtf16(utf8))
        hash = 31u * hash + static_cast<std::uint32_t>(unit);
    return static_cast<std::int32_t>(hash);
}

std::string toBase16(std::int32_t value) {
    // In 64 bits even -2147483648 can be negated.
    std::int64_t magnitude = value;
    const bool negative = magnitude < 0;
    if (negative)
        magnitude = -magnitude;
    std::string digits;
    // The body runs once even for 0, giving "0". 3105 yields 1, 2, c, each put in front: "c21".
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[magnitude % 16]);
        magnitude /= 16;
    } while (magnitude > 0);
    return negative ? "-" + digits : digits;
}

}  // namespace orv::platform::hash
