#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::shared::music {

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

// LR35902 code of the caller's own: loaded at loadAddress ($0400..$7FFF without bank switching), with its init
// and play routines inside it; play runs on the vertical blank.
struct GbsProgram {
    std::vector<uint8_t> code{};
    uint16_t loadAddress = 0x0400;
    uint16_t initAddress = 0x0400;
    uint16_t playAddress = 0x0400;
    uint16_t stackPointer = 0xFFFE;
};

// The same GBS file around the caller's program; the header texts and song count come from `options` (its
// frequency is not used). Code that does not fit below $8000 is refused with std::invalid_argument.
std::vector<uint8_t> makeGbs(const GbsOptions& options, const GbsProgram& program);

}  // namespace orv::shared::music
