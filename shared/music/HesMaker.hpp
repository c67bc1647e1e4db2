#pragma once

#include <cstdint>
#include <vector>

namespace orv::shared::music {

struct HesOptions {
    double frequencyHz = 440.0;  // PSG channel 0, 28 Hz .. 112 kHz; every song plays it
    int firstSong = 0;           // header byte 5, 0..255
};

// An HES file: the 0x20-byte header ("HESM", one "DATA" block) and HuC6280 code that loads a square
// wave into PSG channel 0 and starts it. An HES file has no song count of its own.
std::vector<uint8_t> makeHes(const HesOptions& options);

}  // namespace orv::shared::music
