#include "shared/music/GbsMaker.hpp"

#include <stdexcept>

#include "shared/music/ByteWriter.hpp"
#include "shared/music/detail/Tone.hpp"

namespace orv::shared::music {

namespace {

constexpr uint16_t LOAD_ADDRESS = 0x0400;

// LD A,value; LDH ($FF00+reg),A
void writeRegister(detail::ByteWriter& code, uint8_t reg, uint8_t value) {
    code.u8(0x3E);  // LD A,value
    code.u8(value);
    code.u8(0xE0);  // LDH (reg),A
    code.u8(reg);
}

}  // namespace

std::vector<uint8_t> makeGbs(const GbsOptions& o) {
    // Channel 1 frequency = 131072 / (2048 - x), x = 0..2047.
    const long x = 2048 - detail::dividerFor(131072.0, o.frequencyHz, 1, 2048, "Game Boy square channel");

    detail::ByteWriter code;
    writeRegister(code, 0x26, 0x80);                                   // NR52: sound on
    writeRegister(code, 0x24, 0x77);                                   // NR50: both terminals at full volume
    writeRegister(code, 0x25, 0x11);                                   // NR51: channel 1 to both terminals
    writeRegister(code, 0x10, 0x00);                                   // NR10: no sweep
    writeRegister(code, 0x11, 0x80);                                   // NR11: duty 50 %
    writeRegister(code, 0x12, 0xF0);                                   // NR12: volume 15, no envelope
    writeRegister(code, 0x13, static_cast<uint8_t>(x & 0xFF));         // NR13: frequency low 8 bits
    writeRegister(code, 0x14, static_cast<uint8_t>(0x80 | (x >> 8)));  // NR14: trigger, no length, high 3 bits
    code.u8(0xC9);                                                     // init: RET
    const auto playAddress = static_cast<uint16_t>(LOAD_ADDRESS + code.size());
    code.u8(0xC9);  // play: RET
    return makeGbs(
        o,
        GbsProgram{
            .code = code.take(), .loadAddress = LOAD_ADDRESS, .initAddress = LOAD_ADDRESS, .playAddress = playAddress});
}

std::vector<uint8_t> makeGbs(const GbsOptions& o, const GbsProgram& program) {
    detail::checkSongCount(o.songCount, 255, "GBS");
    if (o.firstSong < 0 || o.firstSong >= o.songCount)
        throw std::invalid_argument("The first song is not in the file");
    if (program.loadAddress < 0x0400 || program.loadAddress >= 0x8000 ||
        program.code.size() > 0x8000u - program.loadAddress)
        throw std::invalid_argument("A GBS program without bank switching lies within $0400..$7FFF");

    detail::ByteWriter out;
    out.tag("GBS\x01");  // "GBS" and version 1
    out.u8(static_cast<uint8_t>(o.songCount));
    out.u8(static_cast<uint8_t>(o.firstSong + 1));
    out.le16(program.loadAddress);   // 0x06
    out.le16(program.initAddress);   // 0x08: init
    out.le16(program.playAddress);   // 0x0A: play
    out.le16(program.stackPointer);  // 0x0C: stack pointer
    out.u8(0);                       // 0x0E: timer modulo
    out.u8(0);                       // 0x0F: timer control: play on the vertical blank
    out.fixedText(o.title, 32);
    out.fixedText(o.author, 32);
    out.fixedText(o.copyright, 32);
    out.append(program.code);  // 0x70
    return out.take();
}

}  // namespace orv::shared::music
