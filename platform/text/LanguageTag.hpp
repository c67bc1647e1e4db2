#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::platform::text {

// The pieces of a language tag as the app compares them: trimmed of white space, in lower case (root locale),
// "_" read as "-", split at "-" with the empty pieces dropped (" ZH_hant-TW" -> zh, hant, tw; "-_" -> none).
std::vector<std::string> languageTagSubtags(std::string_view tag);

}  // namespace orv::platform::text
