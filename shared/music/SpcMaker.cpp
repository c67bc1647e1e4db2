#include "shared/music/SpcMaker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "shared/music/ByteWriter.hpp"

namespace orv::shared::music {

namespace {

constexpr uint16_t CODE_ADDRESS = 0x0200;
constexpr uint16_t DIRECTORY_ADDRESS = 0x0300;  // DSP DIR = $03
constexpr uint16_t SAMPLE_ADDRESS = 0x0400;
constexpr std::size_t RAM_OFFSET = 0x100;
constexpr std::size_t FILE_SIZE = 0x10200;

// MOV $F2,#reg; MOV $F3,#value
void dspWrite(detail::ByteWriter& code, uint8_t reg, uint8_t value) {
    code.u8(0x8F);  // MOV dp,#imm (immediate first, then the direct-page address)
    code.u8(reg);
    code.u8(0xF2);
    code.u8(0x8F);
    code.u8(value);
    code.u8(0xF3);
}

std::vector<uint8_t> program(uint16_t pitch) {
    detail::ByteWriter code;
    dspWrite(code, 0x6C, 0x20);                                          // FLG: no reset, not muted, echo writes off
    dspWrite(code, 0x5C, 0x00);                                          // KOF: no voice keyed off
    dspWrite(code, 0x5D, static_cast<uint8_t>(DIRECTORY_ADDRESS >> 8));  // DIR
    dspWrite(code, 0x0C, 0x7F);                                          // MVOL left
    dspWrite(code, 0x1C, 0x7F);                                          // MVOL right
    dspWrite(code, 0x2C, 0x00);                                          // EVOL left
    dspWrite(code, 0x3C, 0x00);                                          // EVOL right
    dspWrite(code, 0x2D, 0x00);                                          // PMON: no pitch modulation
    dspWrite(code, 0x3D, 0x00);                                          // NON: no noise
    dspWrite(code, 0x4D, 0x00);                                          // EON: no echo
    dspWrite(code, 0x00, 0x7F);                                          // voice 0 VOL left
    dspWrite(code, 0x01, 0x7F);                                          // voice 0 VOL right
    dspWrite(code, 0x02, static_cast<uint8_t>(pitch & 0xFF));            // voice 0 pitch low
    dspWrite(code, 0x03, static_cast<uint8_t>(pitch >> 8));              // voice 0 pitch high (6 bits)
    dspWrite(code, 0x04, 0x00);                                          // voice 0 SRCN: directory entry 0
    dspWrite(code, 0x05, 0x00);                                          // voice 0 ADSR1: ADSR off, GAIN rules
    dspWrite(code, 0x06, 0x00);                                          // voice 0 ADSR2
    dspWrite(code, 0x07, 0x7F);                                          // voice 0 GAIN: direct, full
    dspWrite(code, 0x4C, 0x01);                                          // KON: key on voice 0
    code.u8(0x2F);                                                       // BRA -2: spin here
    code.u8(0xFE);
    return code.take();
}

// ID666 numbers in text form: decimal digits, left-aligned, NUL-padded to the field's width.
void digits(detail::ByteWriter& out, int value, std::size_t width) {
    char text[8] = {};
    const int length = std::snprintf(text, sizeof text, "%d", value);
    for (int i = 0; i < length; ++i)
        out.u8(static_cast<uint8_t>(text[i]));
    out.zeros(width - static_cast<std::size_t>(length));
}

// One BRR block of 16 samples, a square wave: 8 samples of +7 then 8 of -8, shifted by range 11
// (+7168 and -8192), filter 0, with the loop and end flags, so the voice repeats it forever.
constexpr uint8_t SQUARE_BLOCK[9] = {0xB3, 0x77, 0x77, 0x77, 0x77, 0x88, 0x88, 0x88, 0x88};

}  // namespace

std::vector<uint8_t> makeSpc(const SpcOptions& o) {
    if (o.lengthSeconds < 0 || o.lengthSeconds > 999)
        throw std::invalid_argument("An SPC length is 0 to 999 s");
    if (o.fadeMs < 0 || o.fadeMs > 99999)
        throw std::invalid_argument("An SPC fade is 0 to 99999 ms");
    // The voice steps through the sample at 32 kHz * pitch / 4096 and a wave period is 16 samples, so
    // f = pitch * 32000 / 65536.
    const double exactPitch = o.frequencyHz * 65536.0 / 32000.0;
    if (!(exactPitch >= 0.5 && exactPitch <= 0x3FFF + 0.5)) {
        throw std::invalid_argument("The SNES DSP cannot play a tone of " + std::to_string(o.frequencyHz) + " Hz");
    }
    const auto pitch = static_cast<uint16_t>(std::lround(exactPitch));

    detail::ByteWriter out;
    out.ascii("SNES-SPC700 Sound File Data v0.30");  // 33 bytes, no NUL
    out.u8(26);
    out.u8(26);
    out.u8(26);                       // 0x23: an ID666 tag follows
    out.u8(30);                       // 0x24: minor version
    out.le16(CODE_ADDRESS);           // 0x25: PC
    out.u8(0);                        // 0x27: A
    out.u8(0);                        // 0x28: X
    out.u8(0);                        // 0x29: Y
    out.u8(0x02);                     // 0x2A: PSW (Z set)
    out.u8(0xEF);                     // 0x2B: SP
    out.zeros(2);                     // 0x2C: reserved
    out.fixedText(o.songTitle, 32);   // 0x2E
    out.fixedText(o.gameTitle, 32);   // 0x4E
    out.fixedText(o.dumper, 16);      // 0x6E
    out.fixedText(o.comment, 32);     // 0x7E
    out.fixedText("01/01/2024", 11);  // 0x9E: dump date
    digits(out, o.lengthSeconds, 3);  // 0xA9
    digits(out, o.fadeMs, 5);         // 0xAC
    out.fixedText(o.artist, 32);      // 0xB1
    out.u8(0);                        // 0xD1: no channel disabled
    out.u8(0);                        // 0xD2: emulator: unknown
    out.padTo(RAM_OFFSET);

    std::vector<uint8_t> ram(0x10000, 0);
    const std::vector<uint8_t> code = program(pitch);
    std::copy(code.begin(), code.end(), ram.begin() + CODE_ADDRESS);
    // Directory entry 0: start and loop address of the sample.
    ram[DIRECTORY_ADDRESS + 0] = SAMPLE_ADDRESS & 0xFF;
    ram[DIRECTORY_ADDRESS + 1] = SAMPLE_ADDRESS >> 8;
    ram[DIRECTORY_ADDRESS + 2] = SAMPLE_ADDRESS & 0xFF;
    ram[DIRECTORY_ADDRESS + 3] = SAMPLE_ADDRESS >> 8;
    std::copy(std::begin(SQUARE_BLOCK), std::end(SQUARE_BLOCK), ram.begin() + SAMPLE_ADDRESS);
    ram[0xF0] = 0x0A;  // TEST register: normal operation
    ram[0xF1] = 0x00;  // CONTROL: timers stopped, IPL ROM hidden
    out.append(ram);

    std::vector<uint8_t> dsp(128, 0);
    dsp[0x6C] = 0xE0;  // FLG as after reset: soft reset, muted, echo off; the code clears it
    out.append(dsp);
    out.padTo(FILE_SIZE);  // 64 unused bytes and the 64 bytes of RAM under the IPL ROM
    return out.take();
}

}  // namespace orv::shared::music
