#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "machines/driver/MusicMachine.hpp"

namespace orv::machines::msx {

// The machine a KSS file plays on: our own (MsxMusicMachine), or, when ours refuses the file, the one over
// game-music-emu (GmeKssMachine), so that every file that played before still plays. The first fallback in the
// process is logged with our machine's reason. Null when neither can play the file. A MusicMachineOpener.
std::unique_ptr<driver::MusicMachine> openKssMachine(std::span<const std::uint8_t> file, std::int32_t sampleRate);

}  // namespace orv::machines::msx
