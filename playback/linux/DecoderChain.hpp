#pragma once

#include <functional>
#include <memory>

#include "playback/api/AudioDecoderFactory.hpp"

namespace orv::playback::linux {

// The program's decoders in the order they are asked: GSF, MSX KSS, then game-music-emu for everything else.
// `seekStop` (may be empty) is asked during long GSF and KSS seeks: true ends the seek early.
std::shared_ptr<api::AudioDecoderFactory> makeDecoderChain(std::function<bool()> seekStop = {});

}  // namespace orv::playback::linux
