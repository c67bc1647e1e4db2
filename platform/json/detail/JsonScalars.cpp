/*
 * Turns one parsed value into a string, integer or bool, or throws with the path and a description
 * of what was found. Each read first checks the value's kind, then works on its stored text. Null
 * is in none of the accepted kinds, so it ends in failExpected like any other mismatch.
 */
#include "platform/json/detail/JsonScalars.hpp"

#include "platform/json/JsonException.hpp"
#include "platform/json/detail/JsonText.hpp"

#include <charconv>

namespace orv::platform::json::detail {
namespace {

template <typename Integer>
Integer readInteger(const JsonValue& value, std::string_view path, std::string_view expected) {
    if (value.kind() == JsonKind::NUMBER || value.kind() == JsonKind::STRING) {
        const std::string& text = value.text();
        Integer result = 0;
        const char* end = text.data() + text.size();
        // from_chars reports an out-of-range number through error, but stops quietly at the first
        // character that doesn't fit. The ptr == end test is what refuses "1.5", where parsing
        // stops after the 1. Empty text gives an error.
        const auto [ptr, error] = std::from_chars(text.data(), end, result);
        if (error == std::errc() && ptr == end) {
            return result;
        }
    }
    failExpected(expected, path, value);
}

}  // namespace

void failExpected(std::string_view expected, std::string_view path, const JsonValue& found) {
    throw JsonException("Expected " + std::string(expected) + " at " + std::string(path) + " but found " +
                        describeValue(found));
}

std::string readString(const JsonValue& value, std::string_view path) {
    switch (value.kind()) {
        case JsonKind::STRING:
        case JsonKind::NUMBER:
        case JsonKind::BOOLEAN:
            return value.text();
        default:
            failExpected("a string", path, value);
    }
}

std::int32_t readInt32(const JsonValue& value, std::string_view path) {
    return readInteger<std::int32_t>(value, path, "a 32-bit integer");
}

std::int64_t readInt64(const JsonValue& value, std::string_view path) {
    return readInteger<std::int64_t>(value, path, "a 64-bit integer");
}

bool readBool(const JsonValue& value, std::string_view path) {
    // A quoted "true" arrives as a STRING, the bare word as a BOOLEAN; the exact comparison
    // refuses "True".
    if (value.kind() == JsonKind::BOOLEAN || value.kind() == JsonKind::STRING) {
        if (value.text() == "true") {
            return true;
        }
        if (value.text() == "false") {
            return false;
        }
    }
    failExpected("a boolean", path, value);
}

}  // namespace orv::platform::json::detail
