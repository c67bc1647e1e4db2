#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::testing::music {

struct GbsOptions {
    double frequencyHz = 440.0;                  // square channel 1, 64 Hz .. 131 kHz; every song plays it
    int songCount = 1;                           // 1..255
    int firstSong = 0;                           // 0-based (the header stores it 1-based)
    std::string title = "Orveltide test music";  // header fields of 32 bytes: longer texts are cut to 31
    std::string author = "Orveltide";
    std::string copyright = "2024 Orveltide";
};

// A GBS file (version 1, play routine on the vertical blank): the 0x70-byte header and LR35902 code
// loaded at $0400.
std::vector<uint8_t> makeGbs(const GbsOptions& options);

}  // namespace orv::testing::music
