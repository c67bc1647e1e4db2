#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace orv::testing {

// The bytes of a text, for files and archives made by the tests.
inline std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace orv::testing
