#include "shared/music/KssMaker.hpp"

#include <stdexcept>

#include "shared/music/ByteWriter.hpp"
#include "shared/music/detail/FmTone.hpp"
#include "shared/music/detail/Sn76489.hpp"
#include "shared/music/detail/Tone.hpp"
#include "shared/music/detail/Z80.hpp"

namespace orv::shared::music {

namespace {

constexpr uint16_t LOAD_ADDRESS = 0x4000;
constexpr double MSX_PSG_CLOCK_HZ = 1789772.5;
constexpr uint8_t PSG_ADDRESS_PORT = 0xA0;
constexpr uint8_t PSG_DATA_PORT = 0xA1;
constexpr uint8_t SEGA_PSG_PORT = 0x7F;

uint8_t deviceFlags(KssChips chips) {
    switch (chips) {
        case KssChips::PSG:
            return 0x00;
        case KssChips::PSG_AND_MSX_MUSIC:
            return 0x01;
        case KssChips::SEGA_PSG:
            return 0x02;
        case KssChips::GAME_GEAR_PSG:
            return 0x06;
        case KssChips::MSX_MUSIC:
            return 0x01;
        case KssChips::MSX_AUDIO:
            return 0x08;
    }
    return 0x00;
}

void psgRegister(detail::ByteWriter& code, uint8_t reg, uint8_t value) {
    detail::z80OutImmediate(code, PSG_ADDRESS_PORT, reg);
    detail::z80OutImmediate(code, PSG_DATA_PORT, value);
}

std::vector<uint8_t> program(const KssOptions& o) {
    detail::ByteWriter code;
    if (o.chips == KssChips::MSX_MUSIC || o.chips == KssChips::MSX_AUDIO) {
        const bool music = o.chips == KssChips::MSX_MUSIC;
        for (const auto& [reg, value] :
             music ? detail::ym2413ToneWrites(o.frequencyHz) : detail::y8950ToneWrites(o.frequencyHz)) {
            detail::z80OutImmediate(code, music ? 0x7C : 0xC0, reg);
            detail::z80OutImmediate(code, music ? 0x7D : 0xC1, value);
        }
    } else if (o.chips == KssChips::SEGA_PSG || o.chips == KssChips::GAME_GEAR_PSG) {
        for (uint8_t write : detail::sn76489ToneWrites(o.frequencyHz)) {
            detail::z80OutImmediate(code, SEGA_PSG_PORT, write);
        }
    } else {
        // Tone frequency = clock / (16 * TP), TP = 1..4095.
        const long tp = detail::dividerFor(MSX_PSG_CLOCK_HZ / 16.0, o.frequencyHz, 1, 4095, "MSX PSG");
        psgRegister(code, 7, 0xBE);  // mixer: tone A only, no noise; port A input, port B output
        psgRegister(code, 0, static_cast<uint8_t>(tp & 0xFF));  // channel A fine tune
        psgRegister(code, 1, static_cast<uint8_t>(tp >> 8));    // channel A coarse tune
        psgRegister(code, 8, 0x0F);                             // channel A volume 15, no envelope
    }
    detail::z80Ret(code);  // init
    detail::z80Ret(code);  // play
    return code.take();
}

}  // namespace

std::vector<uint8_t> makeKss(const KssOptions& o) {
    if (o.firstSong < 0 || o.firstSong > 255)
        throw std::invalid_argument("A KSS song number is 0 to 255");
    detail::checkSongCount(o.songCount, 256 - o.firstSong, "KSS");
    const std::vector<uint8_t> code = program(o);
    const auto playAddress = static_cast<uint16_t>(LOAD_ADDRESS + code.size() - 1);
    const bool extended = o.header == KssHeader::KSSX;

    detail::ByteWriter out;
    out.tag(extended ? "KSSX" : "KSCC");
    out.le16(LOAD_ADDRESS);                        // 0x04
    out.le16(static_cast<uint16_t>(code.size()));  // 0x06: load size
    out.le16(LOAD_ADDRESS);                        // 0x08: init
    out.le16(playAddress);                         // 0x0A: play
    out.u8(0);                                     // 0x0C: first bank
    out.u8(0);                                     // 0x0D: no 16 KiB banks
    out.u8(extended ? 0x10 : 0x00);                // 0x0E: size of the extended header
    out.u8(deviceFlags(o.chips));                  // 0x0F
    if (extended) {
        out.le32(0);                                                     // 0x10: data size of the extension: none
        out.le32(0);                                                     // 0x14: reserved
        out.le16(static_cast<uint16_t>(o.firstSong));                    // 0x18
        out.le16(static_cast<uint16_t>(o.firstSong + o.songCount - 1));  // 0x1A: last song
        out.zeros(4);                                                    // 0x1C: chip volumes: default
    }
    out.append(code);
    return out.take();
}

}  // namespace orv::shared::music
