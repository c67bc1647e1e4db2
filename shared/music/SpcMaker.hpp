#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::shared::music {

struct SpcOptions {
    double frequencyHz = 440.0;  // voice 0 playing a 16-sample square wave, 1 Hz .. 8 kHz
    // ID666 tag (text form) fields; texts are cut to their field's width.
    std::string songTitle = "Test tone";             // 32 bytes
    std::string gameTitle = "Orveltide test music";  // 32 bytes
    std::string dumper = "Orveltide";                // 16 bytes
    std::string comment{};                           // 32 bytes
    std::string artist = "Orveltide";                // 32 bytes
    int lengthSeconds = 180;                         // seconds before the fade, 0..999
    int fadeMs = 10000;                              // 0..99999
};

// An SPC file (v0.30 with an ID666 tag): SPC700 code at $0200 sets up the DSP over $F2/$F3 and keys on a
// looping one-block BRR square wave, then spins.
std::vector<uint8_t> makeSpc(const SpcOptions& options);

}  // namespace orv::shared::music
