/*
 * Builds the wording for error messages: where a problem stands, which byte or value was found,
 * and the path to it. String values and keys go through appendShown, which escapes control
 * characters and caps the length, so one huge string can't flood a message. Positions are found by
 * scanning from the start of the text, a cost the parser pays just when it raises an error.
 */
#include "platform/json/detail/JsonText.hpp"

#include "platform/text/Utf8.hpp"

#include <array>
#include <charconv>
#include <cstdint>

namespace orv::platform::json::detail {
namespace {

// Longest piece of document text repeated in a message, in code points.
constexpr std::size_t SHOWN_LIMIT = 40;

// to_chars writes lower case without padding, hence the two steps after it. The minimum pads but
// never cuts: with 4 digits, 0xA gives "000A" and 0x1F600 gives "1F600".
std::string hex(std::uint32_t value, int minDigits) {
    std::array<char, 16> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16);
    std::string digits(buffer.data(), result.ptr);
    for (char& c : digits) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (digits.size() < static_cast<std::size_t>(minDigits)) {
        digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    }
    return digits;
}

// Appends text with control characters written as \u escapes, cut after SHOWN_LIMIT code points ("...").
void appendShown(std::string& out, std::string_view text) {
    std::size_t shown = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        if (shown == SHOWN_LIMIT) {
            out += "...";
            return;
        }
        const platform::text::DecodedCodePoint decoded = platform::text::decodeCodePoint(text, offset);
        if (decoded.codePoint < 0x20 || decoded.codePoint == 0x7F) {
            out += escapeName(decoded.codePoint);
        } else {
            platform::text::appendCodePoint(out, decoded.codePoint);
        }
        offset += decoded.length;
        ++shown;
    }
}

}  // namespace

std::string describePosition(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t column = 1;
    // UTF-8 continuation bytes have the form 10xxxxxx and don't advance the column. In "é:" the
    // colon is at offset 2 but column 2, as é takes two bytes. An offset at the end of the text is
    // valid.
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string describeByteAt(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) {
        return "the end of the text";
    }
    const unsigned char byte = static_cast<unsigned char>(text[offset]);
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string("'") + static_cast<char>(byte) + "'";
    }
    if (byte < 0x80) {
        return codePointName(byte);
    }
    const platform::text::DecodedCodePoint decoded = platform::text::decodeCodePoint(text, offset);
    // U+FFFD can also be genuine content, encoded as EF BF BD. Comparing the source bytes keeps
    // that case apart from ill-formed input, which is reported as a raw byte.
    if (decoded.codePoint == platform::text::REPLACEMENT_CHARACTER && text.compare(offset, 3, "\xEF\xBF\xBD") != 0) {
        return "the byte 0x" + hex(byte, 2);
    }
    return codePointName(decoded.codePoint);
}

std::string codePointName(char32_t codePoint) {
    return "U+" + hex(codePoint, 4);
}

std::string escapeName(char32_t unit) {
    return "\\u" + hex(unit, 4);
}

std::string describeValue(const JsonValue& value) {
    switch (value.kind()) {
        case JsonKind::NULL_VALUE:
        case JsonKind::BOOLEAN:
        case JsonKind::NUMBER:
            return value.text();  // number texts are ASCII and at most maxNumberLength long
        case JsonKind::STRING: {
            std::string out = "\"";
            appendShown(out, value.text());
            out += '"';
            return out;
        }
        case JsonKind::ARRAY:
            return "an array";
        case JsonKind::OBJECT:
            return "an object";
    }
    return {};
}

std::string memberPath(std::string_view parent, std::string_view key) {
    std::string path(parent);
    path += '.';
    // Because the key is shortened, two long keys with the same first 40 code points give the same
    // path, so a path doesn't identify a member uniquely.
    appendShown(path, key);
    return path;
}

std::string elementPath(std::string_view parent, std::size_t index) {
    return std::string(parent) + "[" + std::to_string(index) + "]";
}

}  // namespace orv::platform::json::detail
