#pragma once

#include "platform/json/JsonValue.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::platform::json::detail {

// Pieces of the reader's messages.

// "line L, column C" of a byte offset, both from 1; the column counts code points.
std::string describePosition(std::string_view text, std::size_t offset);
// What stands at a byte offset: "'x'" for printable ASCII, "U+00E9" for another code point, "the byte
// 0xFF" for ill-formed UTF-8, "the end of the text" at the end.
std::string describeByteAt(std::string_view text, std::size_t offset);
// "U+000A" (at least four hex digits, upper case).
std::string codePointName(char32_t codePoint);
// "\uD83D" for a UTF-16 unit.
std::string escapeName(char32_t unit);
// What a value is, for "but found ...": null, true, false, a number's source text, a string in quotes
// (escaped, shortened), "an array", "an object".
std::string describeValue(const JsonValue& value);
// The path of an object's member: parent + "." + key (key escaped and shortened like a shown string).
std::string memberPath(std::string_view parent, std::string_view key);
// The path of an array's element: parent + "[index]".
std::string elementPath(std::string_view parent, std::size_t index);

}  // namespace orv::platform::json::detail
