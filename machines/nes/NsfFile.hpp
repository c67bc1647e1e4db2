#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orv::machines::nes {

// The expansion sound chips an NSF header may ask for (its expansion byte).
struct NsfChips {
    static constexpr std::uint8_t VRC6 = 0x01;
    static constexpr std::uint8_t VRC7 = 0x02;
    static constexpr std::uint8_t FDS = 0x04;
    static constexpr std::uint8_t MMC5 = 0x08;
    static constexpr std::uint8_t N163 = 0x10;
    static constexpr std::uint8_t SUNSOFT_5B = 0x20;
    static constexpr std::uint8_t ALL = 0x3F;
};

// What the machine needs of an NSF or NSFE file: where its program loads and is called, its banks, its play rate
// and region, its chips, and (NSFE) the playlist that orders its tracks.
struct NsfFile {
    static constexpr std::size_t HEADER_SIZE = 0x80;
    static constexpr std::uint32_t DEFAULT_NTSC_MICROSECONDS = 16639;  // 60.1 Hz, the NTSC frame
    static constexpr std::uint32_t DEFAULT_PAL_MICROSECONDS = 19997;   // 50.0 Hz, the PAL frame

    std::uint16_t loadAddress = 0;
    std::uint16_t initAddress = 0;
    std::uint16_t playAddress = 0;
    std::uint8_t songCount = 1;
    std::uint8_t firstSong = 0;  // 0-based
    bool pal = false;            // a PAL-only file; a dual-region one plays as NTSC
    std::uint8_t chips = 0;      // NsfChips bits
    bool banked = false;         // the header's bank values are not all zero
    std::array<std::uint8_t, 8> banks{};
    std::uint32_t playMicroseconds = DEFAULT_NTSC_MICROSECONDS;  // the play routine's period in the region played
    std::vector<std::uint8_t> data;                              // the program, from the load address
    std::vector<std::uint8_t> playlist;                          // NSFE: the songs in the order of the tracks

    // The file's contents, or the sentence saying why the machine cannot play it: not an NSF or NSFE file, too
    // short, no data, a missing INFO or DATA chunk, or a chunk the machine must understand and does not.
    static std::optional<NsfFile> read(std::span<const std::uint8_t> file, std::string& why);

    // The song that track `track` plays: the playlist's entry when there is one.
    std::uint8_t songOfTrack(std::int32_t track) const;
};

// The expansion byte of an NSF or NSFE file (NsfChips bits), or none when `bytes` are neither.
std::optional<std::uint8_t> nsfChipsOf(std::span<const std::uint8_t> bytes);

}  // namespace orv::machines::nes
