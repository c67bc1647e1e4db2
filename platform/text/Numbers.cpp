#include "platform/text/Numbers.hpp"

#include "platform/text/Utf8.hpp"

#include <unicode/uchar.h>
#include <limits>

namespace orv::platform::text {

namespace {

// The value 0..9 of a decimal digit, or -1. Only the Basic Multilingual Plane counts: the app's numbers were
// parsed one UTF-16 unit at a time, where a supplementary digit is two surrogates and no digit.
int digitValue(char32_t codePoint) {
    if (codePoint >= U'0' && codePoint <= U'9') {
        return static_cast<int>(codePoint - U'0');
    }
    if (codePoint < 0x80 || codePoint > 0xFFFF) {
        return -1;
    }
    return u_digit(static_cast<UChar32>(codePoint), 10);
}

std::optional<std::int64_t> parseDecimal(std::string_view text, std::int64_t min, std::int64_t max) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::size_t offset = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        offset = 1;
        if (text.size() == 1) {
            return std::nullopt;
        }
    }
    // Accumulates toward the sign's side, so min (whose magnitude exceeds max's) is reachable without overflow.
    std::int64_t value = 0;
    while (offset < text.size()) {
        const DecodedCodePoint decoded = decodeCodePoint(text, offset);
        const int digit = digitValue(decoded.codePoint);
        if (digit < 0) {
            return std::nullopt;
        }
        if (negative) {
            if (value < (min + digit) / 10) {
                return std::nullopt;
            }
            value = value * 10 - digit;
        } else {
            if (value > (max - digit) / 10) {
                return std::nullopt;
            }
            value = value * 10 + digit;
        }
        offset += decoded.length;
    }
    return value;
}

}  // namespace

std::optional<std::int32_t> toIntOrNull(std::string_view text) {
    const auto value =
        parseDecimal(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int64_t> toLongOrNull(std::string_view text) {
    return parseDecimal(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

}  // namespace orv::platform::text
