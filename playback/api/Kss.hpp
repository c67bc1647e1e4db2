#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orv::playback::api {

// The signatures and header constants of KSS files, shared by the KSS factory and the file recognizers.
struct Kss {
    static constexpr std::array<std::uint8_t, 4> KSCC{'K', 'S', 'C', 'C'};
    static constexpr std::array<std::uint8_t, 4> KSSX{'K', 'S', 'S', 'X'};
    // Bytes a file needs before its signature is tested.
    static constexpr std::size_t HEADER_LENGTH = 16;
    // The header byte whose bit SEGA_CHIP_FLAG marks a file for Sega's sound chip.
    static constexpr std::size_t SEGA_CHIP_FLAG_INDEX = 15;
    static constexpr std::uint8_t SEGA_CHIP_FLAG = 0x02;
    static constexpr std::int32_t SONGS_PER_FILE = 256;

    // True when `bytes` is at least as long as `signature` and begins with it (true for an empty signature).
    static bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature);
    // At least HEADER_LENGTH bytes that begin with "KSCC" or "KSSX".
    static bool hasKssHeader(std::span<const std::uint8_t> bytes);
    // A KSS header whose Sega sound-chip flag (bit 1 of byte 15) is set: music for Sega's chip, not the MSX's.
    static bool isForSegaChip(std::span<const std::uint8_t> bytes);
    // The header test of MSX music: a KSS header with the Sega sound-chip flag clear.
    static bool isMsxMusic(std::span<const std::uint8_t> bytes) { return hasKssHeader(bytes) && !isForSegaChip(bytes); }
};

}  // namespace orv::playback::api
