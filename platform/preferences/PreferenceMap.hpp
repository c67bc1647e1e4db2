#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace orv::platform::preferences {

// One stored value: a Boolean, a signed 64-bit integer or a UTF-8 text.
using PreferenceValue = std::variant<bool, int64_t, std::string>;

// The whole content of a preference file: key -> value, ordered by key.
using PreferenceMap = std::map<std::string, PreferenceValue>;

}  // namespace orv::platform::preferences
