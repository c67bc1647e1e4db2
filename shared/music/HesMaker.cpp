#include "shared/music/HesMaker.hpp"

#include <stdexcept>

#include "shared/music/ByteWriter.hpp"
#include "shared/music/detail/Tone.hpp"

namespace orv::shared::music {

namespace {

constexpr double PSG_CLOCK_HZ = 3579545.0;
// The code sits 0x80 bytes into the data block: players read text fields from the data's first bytes
// when they look printable, and zeros there mean "none".
constexpr uint16_t CODE_OFFSET = 0x80;
// MPR2 maps ROM page 0 (where the data block is loaded) at logical $4000.
constexpr uint16_t INIT_ADDRESS = 0x4000 + CODE_OFFSET;

void storeImmediate(detail::ByteWriter& code, uint8_t value, uint16_t address) {
    code.u8(0xA9);  // LDA #value
    code.u8(value);
    code.u8(0x8D);  // STA address
    code.le16(address);
}

}  // namespace

std::vector<uint8_t> makeHes(const HesOptions& o) {
    if (o.firstSong < 0 || o.firstSong > 255)
        throw std::invalid_argument("An HES song number is 0 to 255");
    // Channel frequency = clock / (32 * F), F = 1..4095.
    const long f = detail::dividerFor(PSG_CLOCK_HZ / 32.0, o.frequencyHz, 1, 4095, "HuC6280 PSG");

    detail::ByteWriter code;
    code.u8(0x78);                       // SEI: the song needs no interrupts
    code.u8(0xD8);                       // CLD
    storeImmediate(code, 0x00, 0x0800);  // channel select: 0
    storeImmediate(code, 0xFF, 0x0801);  // main volume: left 15, right 15
    storeImmediate(code, 0x40, 0x0804);  // channel off, DDA set ...
    storeImmediate(code, 0x00, 0x0804);  // ... and cleared: waveform write index back to 0
    code.u8(0xA9);                       // LDA #$1F
    code.u8(0x1F);
    for (int i = 0; i < 16; ++i) {  // first half of the 32-step wave high
        code.u8(0x8D);              // STA $0806
        code.le16(0x0806);
    }
    code.u8(0xA9);  // LDA #$00
    code.u8(0x00);
    for (int i = 0; i < 16; ++i) {  // second half low
        code.u8(0x8D);              // STA $0806
        code.le16(0x0806);
    }
    storeImmediate(code, static_cast<uint8_t>(f & 0xFF), 0x0802);  // frequency low 8 bits
    storeImmediate(code, static_cast<uint8_t>(f >> 8), 0x0803);    // frequency high 4 bits
    storeImmediate(code, 0xFF, 0x0805);                            // channel balance: left 15, right 15
    storeImmediate(code, 0x9F, 0x0804);                            // channel on, volume 31
    code.u8(0x60);                                                 // RTS
    std::vector<uint8_t> program = code.take();

    detail::ByteWriter data;
    data.zeros(CODE_OFFSET);
    data.append(program);
    std::vector<uint8_t> block = data.take();

    detail::ByteWriter out;
    out.tag("HESM");
    out.u8(0);  // 0x04: version
    out.u8(static_cast<uint8_t>(o.firstSong));
    out.le16(INIT_ADDRESS);  // 0x06
    // 0x08: MPR0..MPR7: I/O page, RAM, ROM page 0 at $4000, the rest on page 0 too.
    for (uint8_t mpr : {0xFF, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})
        out.u8(mpr);
    out.tag("DATA");  // 0x10
    out.le32(static_cast<uint32_t>(block.size()));
    out.le32(0);  // 0x18: loaded at ROM address 0
    out.le32(0);  // 0x1C: reserved
    out.append(block);
    return out.take();
}

}  // namespace orv::shared::music
