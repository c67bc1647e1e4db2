#pragma once

#include "platform/json/JsonValue.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace orv::platform::json::detail {

// The typed reads of one value at a path, shared by the object and array views. Each throws
// JsonException "Expected <what> at <path> but found <value>" when the value does not fit; null never fits.

// A string; a bare number, true or false is read as its own text.
std::string readString(const JsonValue& value, std::string_view path);
// A whole number in the type's range, written as a number or as a string, in plain decimal ("-12"; no
// fraction, exponent, sign "+" or surrounding space).
std::int32_t readInt32(const JsonValue& value, std::string_view path);
std::int64_t readInt64(const JsonValue& value, std::string_view path);
// true or false, with or without quotes, in lower case.
bool readBool(const JsonValue& value, std::string_view path);

[[noreturn]] void failExpected(std::string_view expected, std::string_view path, const JsonValue& found);

}  // namespace orv::platform::json::detail
