#include "platform/text/Utf8.hpp"

#include <unicode/utf8.h>
#include <cassert>
#include <cstdint>

namespace orv::platform::text {

DecodedCodePoint decodeCodePoint(std::string_view text, std::size_t offset) {
    assert(offset < text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t index = offset;
    const std::size_t end = text.size();
    UChar32 codePoint = 0;
    U8_NEXT_OR_FFFD(bytes, index, end, codePoint);
    return DecodedCodePoint{static_cast<char32_t>(codePoint), index - offset};
}

void appendCodePoint(std::string& out, char32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = REPLACEMENT_CHARACTER;
    }
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(codePoint));
    out.append(reinterpret_cast<const char*>(buffer), length);
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const DecodedCodePoint decoded = decodeCodePoint(text, offset);
        // A real U+FFFD in the text takes three bytes; a replaced piece never does (at most two of a
        // three-byte form or three of a four-byte form, which then differ from EF BF BD).
        if (decoded.codePoint == REPLACEMENT_CHARACTER && text.compare(offset, 3, "\xEF\xBF\xBD") != 0) {
            return false;
        }
        offset += decoded.length;
    }
    return true;
}

std::string toValidUtf8(std::string_view text) {
    if (isValidUtf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 8);
    forEachCodePoint(text, [&out](char32_t codePoint) { appendCodePoint(out, codePoint); });
    return out;
}

}  // namespace orv::platform::text
