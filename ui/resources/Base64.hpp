#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::ui::resources {

// Standard alphabet with padding; the string tables store every text this way.
std::string encodeBase64(std::string_view bytes);

// None unless the text is canonical standard Base64: a multiple of 4 long, only the 64 letters, padding
// ("=" or "==") only at the end. No white space is skipped.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace orv::ui::resources
