#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace orv::playback::decoders {

// The fade an SPC file's ID666 tag gives its song, in milliseconds, or none: not an SPC file, no tag, or a fade of
// 0. The tag comes in two forms that differ in the fade field at 0xAC: five ASCII digits (leading digits, then
// NUL bytes or spaces) or a 32-bit little-endian count. A text field is taken as text; any other as the count,
// kept only up to 99,999 ms, the most the text form can say (a larger count is taken for bytes of another form).
std::optional<std::int64_t> spcTagFadeMs(std::span<const std::uint8_t> bytes);

}  // namespace orv::playback::decoders
