#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/model/SoundtrackSignatures.hpp"

namespace orv::core::catalog {

// The byte signatures that begin each music format (those of core/model's one table) and the header fields the
// music file scan reads. Offsets
// are from the start of the file (NSFE: of the INFO chunk's data); multi-byte fields are little-endian and
// unsigned. Frozen: these are the formats' own layouts.
struct SoundtrackHeaders {
    static constexpr auto KSCC_SIGNATURE = model::signature_bytes::KSCC;
    static constexpr auto KSSX_SIGNATURE = model::signature_bytes::KSSX;
    static constexpr auto SGC_SIGNATURE = model::signature_bytes::SGC;
    static constexpr auto VGM_SIGNATURE = model::signature_bytes::VGM;
    static constexpr auto GZIP_SIGNATURE = model::signature_bytes::GZIP;
    static constexpr auto HES_SIGNATURE = model::signature_bytes::HES;
    static constexpr auto NSF_SIGNATURE = model::signature_bytes::NSF;
    static constexpr auto NSFE_SIGNATURE = model::signature_bytes::NSFE;

    // KSS (either signature): the sound-device flags byte.
    static constexpr int KSS_DEVICE_FLAGS_OFFSET = 15;
    // The Sega PSG (SN76489) is used.
    static constexpr std::uint8_t KSS_SN76489_FLAG = 0x02;
    // Game Gear stereo; read together with the PSG flag.
    static constexpr std::uint8_t KSS_GAME_GEAR_FLAG = 0x04;
    // KSSX: the first song's number, 16 bits.
    static constexpr int KSSX_FIRST_SONG_OFFSET = 24;
    // SGC: the system byte and its values.
    static constexpr int SGC_SYSTEM_OFFSET = 40;
    static constexpr std::uint8_t SGC_MASTER_SYSTEM = 0;
    static constexpr std::uint8_t SGC_GAME_GEAR = 1;
    // VGM: the format version, 32 bits in binary-coded decimal (0x110 is version 1.10).
    static constexpr int VGM_VERSION_OFFSET = 8;
    // VGM: the YM2612 clock, 32 bits; non-zero when the music drives the Mega Drive's FM chip.
    static constexpr int VGM_YM2612_CLOCK_OFFSET = 0x2C;
    // VGM: the offset of the command data, 32 bits, counted from this field (version 1.50 on; 0 means 0x40).
    static constexpr int VGM_DATA_OFFSET_OFFSET = 0x34;
    // VGM: the header version from which the clocks of the MSX's chips below the YM2413 are written.
    static constexpr std::uint32_t VGM_MSX_CHIPS_VERSION = 0x151;
    // VGM: the clocks of the MSX's own sound chips: the AY-3-8910, the Y8950 and the SCC (K051649).
    static constexpr std::array<int, 3> VGM_MSX_CHIP_CLOCK_OFFSETS{0x74, 0x58, 0x9C};
    // VGM: the clocks of every other chip a header can name but the YM2413's, 32 bits each: the SN76489's (the
    // Master System's), the YM2612's, the YM2151's, then those of the PCM, FM and PSG chips of arcade boards, home
    // computers and other consoles, up to the GA20's at 0xE0.
    static constexpr std::array<int, 37> VGM_OTHER_CHIP_CLOCK_OFFSETS{
        0x0C, 0x2C, 0x30, 0x38, 0x40, 0x44, 0x48, 0x4C, 0x50, 0x54, 0x5C, 0x60, 0x64,
        0x68, 0x6C, 0x70, 0x80, 0x84, 0x88, 0x8C, 0x90, 0x98, 0xA0, 0xA4, 0xA8, 0xAC,
        0xB0, 0xB4, 0xB8, 0xC0, 0xC4, 0xC8, 0xCC, 0xD0, 0xD8, 0xDC, 0xE0};
    // HES: the first song's number, one byte.
    static constexpr int HES_FIRST_SONG_OFFSET = 5;
    // NSF: the expansion-sound flags byte.
    static constexpr int NSF_EXPANSION_OFFSET = 0x7B;
    // NSFE: the expansion-sound flags byte within the INFO chunk's data, which must hold at least
    // NSFE_INFO_MIN_LENGTH bytes for it to count.
    static constexpr int NSFE_INFO_EXPANSION_OFFSET = 7;
    static constexpr int NSFE_INFO_MIN_LENGTH = 8;
    // Expansion-sound flag of NSF and NSFE: the Famicom Disk System's sound is used.
    static constexpr std::uint8_t FDS_EXPANSION_FLAG = 0x04;

    // True when `bytes` holds at least as many bytes as `signature` and begins with them; an empty signature
    // matches everything. Stateless; any thread.
    static bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature);
};

}  // namespace orv::core::catalog
