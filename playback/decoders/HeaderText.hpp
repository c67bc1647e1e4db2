#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::playback::decoders {

// A text field of a music file's header: strict UTF-8, else Shift-JIS, else one character per byte (ISO 8859-1);
// trimmed of Unicode white space. Empty text and the placeholders "<?>" and "?" give none.
std::optional<std::string> decodeHeaderText(std::span<const char> bytes);

// The bytes of a NUL-terminated string up to (not including) the NUL; a null pointer gives none.
std::vector<char> bytes(const char* text);

// The text a native player wrote into the caller's error buffer: up to the first NUL (the whole buffer when it has
// none), malformed UTF-8 replaced by U+FFFD. Empty or white-space-only text gives `fallback`.
std::string errorText(std::span<const char> buffer, std::string_view fallback);

}  // namespace orv::playback::decoders
