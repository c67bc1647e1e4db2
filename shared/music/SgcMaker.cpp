#include "shared/music/SgcMaker.hpp"

#include <stdexcept>

#include "shared/music/ByteWriter.hpp"
#include "shared/music/detail/FmTone.hpp"
#include "shared/music/detail/Sn76489.hpp"
#include "shared/music/detail/Tone.hpp"
#include "shared/music/detail/Z80.hpp"

namespace orv::shared::music {

std::vector<uint8_t> makeSgc(const SgcOptions& o) {
    detail::checkSongCount(o.songCount, 255, "SGC");
    if (o.firstSong < 0 || o.firstSong >= o.songCount)
        throw std::invalid_argument("The first song is not in the file");
    constexpr uint16_t loadAddress = 0x0400;

    if (o.fm && o.system != SgcSystem::MASTER_SYSTEM)
        throw std::invalid_argument("Only the Master System has the FM unit");
    detail::ByteWriter code;
    if (o.fm) {
        detail::z80OutImmediate(code, 0xF2, 0x01);
        for (const auto& [reg, value] : detail::ym2413ToneWrites(o.frequencyHz)) {
            detail::z80OutImmediate(code, 0xF0, reg);
            detail::z80OutImmediate(code, 0xF1, value);
        }
    } else {
        for (uint8_t write : detail::sn76489ToneWrites(o.frequencyHz))
            detail::z80OutImmediate(code, 0x7F, write);
    }
    detail::z80Ret(code);  // init
    const auto playAddress = static_cast<uint16_t>(loadAddress + code.size());
    detail::z80Ret(code);  // play

    detail::ByteWriter out;
    out.tag("SGC\x1A");
    out.u8(1);              // 0x04: version
    out.u8(0);              // 0x05: NTSC
    out.zeros(2);           // 0x06: reserved
    out.le16(loadAddress);  // 0x08
    out.le16(loadAddress);  // 0x0A: init
    out.le16(playAddress);  // 0x0C: play
    out.le16(0xDFF0);       // 0x0E: stack pointer
    out.zeros(2);           // 0x10: reserved
    out.zeros(14);          // 0x12: RST $08..$38 vectors: unused
    out.u8(0);              // 0x20: mapper slots $FFFC..$FFFF: banks 0, 1, 2 (as after power-on)
    out.u8(0);
    out.u8(1);
    out.u8(2);
    out.u8(static_cast<uint8_t>(o.firstSong));  // 0x24
    out.u8(static_cast<uint8_t>(o.songCount));  // 0x25
    out.u8(0);                                  // 0x26: first sound effect
    out.u8(0);                                  // 0x27: last sound effect
    out.u8(static_cast<uint8_t>(o.system));     // 0x28
    out.padTo(0x40);
    out.fixedText(o.title, 32);
    out.fixedText(o.author, 32);
    out.fixedText(o.copyright, 32);
    out.append(code.take());  // 0xA0
    return out.take();
}

}  // namespace orv::shared::music
