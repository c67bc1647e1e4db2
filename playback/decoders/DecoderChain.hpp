#pragma once

#include <functional>
#include <memory>

#include "playback/api/AudioDecoderFactory.hpp"

namespace orv::playback::decoders {

// The program's decoders in the order they are asked: GSF, MSX KSS, SGC and YM2413 VGM, and NSF with the FDS, MMC5
// or VRC7 (our machines), then game-music-emu for everything else. `seekStop` (may be empty) is asked during long seeks
// of our machines, the GSF player and game-music-emu's SPC and YM2612 files: true ends the seek early.
std::shared_ptr<api::AudioDecoderFactory> makeDecoderChain(std::function<bool()> seekStop = {});

}  // namespace orv::playback::decoders
