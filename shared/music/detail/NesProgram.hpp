#pragma once

#include <cstdint>
#include <vector>

namespace orv::shared::music::detail {

// Where the NES makers load their program, and the entry points inside it.
inline constexpr uint16_t NES_LOAD_ADDRESS = 0x8000;
inline constexpr uint16_t NES_INIT_ADDRESS = 0x8000;

// 6502 code for an NSF or NSFE: init (at the load address) starts APU pulse 1 at the frequency with a
// constant full volume; play (the address returned in playAddress) returns at once. Every song plays the
// same tone.
struct NesProgram {
    std::vector<uint8_t> code;
    uint16_t playAddress = 0;
};
NesProgram nesPulseProgram(double frequencyHz);

}  // namespace orv::shared::music::detail
