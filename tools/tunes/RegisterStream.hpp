#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/tunes/Score.hpp"

namespace orv::tools::tunes {

// One write to a sound register, named by its offset from the chip's register base ($4000 on the NES,
// $FF00 on the Game Boy); offsets are below 0x80.
struct RegisterWrite {
    uint8_t reg = 0;
    uint8_t value = 0;
};

// What one voice event writes to the chip.
using EventWriter = std::function<void(Voice voice, int value, std::vector<RegisterWrite>& out)>;

// The writes of every frame of one pass of the arrangement (events of one frame in voice order).
std::vector<std::vector<RegisterWrite>> renderFrames(const Arrangement& arrangement, const EventWriter& write);

// The byte stream the NES and Game Boy drivers play, one command after another:
//   0x00..0x7F r, v  write v to register r;
//   0x80 + n         end of this frame, then n more frames without writes (n = 0..126);
//   0xFF             go back to the loop start (the first frame) and go on in the same frame.
// The setup writes come before the loop start, so they run once.
struct EncodedStream {
    std::vector<uint8_t> bytes{};
    std::size_t loopOffset = 0;
};
EncodedStream encodeStream(const std::vector<RegisterWrite>& setup,
                           const std::vector<std::vector<RegisterWrite>>& frames);

}  // namespace orv::tools::tunes
