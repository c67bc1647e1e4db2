#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/kss/KssMachine.hpp"

namespace orv::platform::kss {

// The machine a KSS file plays on: our own (MsxMusicMachine), or, when ours refuses the file, the one over
// game-music-emu (GmeKssMachine), so that every file that played before still plays. The first fallback in the
// process is logged with our machine's reason. Null when neither can play the file. A KssMachineOpener.
std::unique_ptr<KssMachine> openKssMachine(std::span<const std::uint8_t> file, std::int32_t sampleRate);

}  // namespace orv::platform::kss
