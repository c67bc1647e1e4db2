#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv::platform::hash {

// The classic 32-bit string hash over the text's UTF-16 code units: h = 31 * h + unit from 0, wrapping as a
// signed 32-bit integer. Used for content versions, which are only compared for equality.
std::int32_t textHash(std::string_view utf8);

// Base 16 with the digits 0-9a-f, no leading zeros, and "-" before the digits of the absolute value when
// negative: 0 -> "0", -257674093 -> "-f5bcb6d".
std::string toBase16(std::int32_t value);

}  // namespace orv::platform::hash
