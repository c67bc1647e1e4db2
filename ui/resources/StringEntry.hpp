#pragma once

#include "ui/resources/PluralCategory.hpp"

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace orv::ui::resources {

// The decoded entry of a plural key: one text per category present.
using PluralTexts = std::map<PluralCategory, std::string>;

// A decoded entry: the text of a string key, or the texts of a plural key.
using StringEntry = std::variant<std::string, PluralTexts>;

// Decodes one entry line ("<type>|<key>|<payload>", without its line feed). Throws ResourceError when the
// bytes are not UTF-8, have fewer than three fields, or a Base64 text or a plural category does not decode.
StringEntry decodeStringEntry(std::string_view bytes);

}  // namespace orv::ui::resources
