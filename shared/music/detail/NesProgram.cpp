#include "shared/music/detail/NesProgram.hpp"

#include "shared/music/ByteWriter.hpp"
#include "shared/music/detail/Tone.hpp"

namespace orv::shared::music::detail {

namespace {

constexpr double NTSC_CPU_HZ = 1789773.0;

void storeImmediate(ByteWriter& code, uint8_t value, uint16_t address) {
    code.u8(0xA9);  // LDA #value
    code.u8(value);
    code.u8(0x8D);  // STA address
    code.le16(address);
}

}  // namespace

NesProgram nesPulseProgram(double frequencyHz) {
    // Pulse frequency = CPU / (16 * (t + 1)); the APU mutes timer values below 8.
    const long t = dividerFor(NTSC_CPU_HZ / 16.0, frequencyHz, 9, 0x800, "NES APU pulse channel") - 1;
    ByteWriter code;
    storeImmediate(code, 0x01, 0x4015);  // enable pulse 1 only
    storeImmediate(code, 0xBF, 0x4000);  // duty 50 %, length counter halted, constant volume 15
    storeImmediate(code, 0x08, 0x4001);  // sweep off (negate set, so the sweep never mutes the channel)
    storeImmediate(code, static_cast<uint8_t>(t & 0xFF), 0x4002);         // timer low 8 bits
    storeImmediate(code, static_cast<uint8_t>((t >> 8) & 0x07), 0x4003);  // timer high 3 bits, length index 0
    code.u8(0x60);                                                        // init: RTS
    NesProgram program;
    program.playAddress = static_cast<uint16_t>(NES_LOAD_ADDRESS + code.size());
    code.u8(0x60);  // play: RTS
    program.code = code.take();
    return program;
}

}  // namespace orv::shared::music::detail
