#pragma once

#include <cstdint>

namespace orv::machines::msx {

// Header flags of the MSX's FM chips: MSX-MUSIC (bit 0) and MSX-AUDIO (bit 3).
inline constexpr std::uint8_t KSS_FM_FLAGS = 0x09;

// Logs that a file's FM sound is not emulated, when `deviceFlags` name an FM chip and `reported` is still false
// (then sets it): each machine says it once.
void reportFmNotEmulated(std::uint8_t deviceFlags, bool& reported);

}  // namespace orv::machines::msx
