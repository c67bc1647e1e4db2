#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::platform::text {

// The pieces of a language tag as the app compares them: trimmed of white space, in lower case (root locale),
// "_" read as "-", split at "-" with the empty pieces dropped (" ZH_hant-TW" -> zh, hant, tw; "-_" -> none).
std::vector<std::string> languageTagSubtags(std::string_view tag);

// The app's one form of a language tag (BCP 47 or a POSIX locale name): a POSIX encoding or modifier dropped
// ("de_AT.UTF-8@euro" -> "de-AT"), the pieces as languageTagSubtags reads them, the language in lower case, a
// four-letter script in title case, a two-letter or three-digit region in upper case, any other piece in lower
// case. Chinese is one of two: "zh-TW" when a piece is hant, tw, hk or mo (traditional script), "zh-CN" for every
// other "zh". "" for a tag whose first piece is not a language of two or three ASCII letters (empty, "C",
// "POSIX", garbage).
std::string normalizedLanguageTag(std::string_view tag);

}  // namespace orv::platform::text
