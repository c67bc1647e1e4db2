// The Game Boy driver: an LR35902 player of the register stream (RegisterStream.hpp) for the two square
// channels, the wave channel (a triangle-like wave) and noise. Envelopes are the chip's own.
#include <cmath>
#include <stdexcept>

#include "shared/music/GbsMaker.hpp"
#include "tools/tunes/Assembler.hpp"
#include "tools/tunes/Drivers.hpp"
#include "tools/tunes/RegisterStream.hpp"

namespace orv::tools::tunes {

namespace {

constexpr uint16_t LOAD_ADDRESS = 0x0400;
constexpr uint16_t STATE = 0xC000;  // work RAM: stream pointer (2 bytes), frames left to wait

// Squares: 131072 / (2048 - x); wave: 65536 / (2048 - x); x = 0..2047.
uint16_t frequencyFor(int note, double clockHz) {
    const long x = 2048 - std::lround(clockHz / noteHz(note));
    if (x < 0 || x > 2047)
        throw std::invalid_argument("The Game Boy cannot play note " + std::to_string(note));
    return static_cast<uint16_t>(x);
}

void writeEvent(Voice voice, int value, std::vector<RegisterWrite>& out) {
    const auto w = [&out](uint8_t reg, int v) { out.push_back({reg, static_cast<uint8_t>(v)}); };
    switch (voice) {
        case Voice::LEAD:       // square 1 (NR10..NR14): duty 25 %, volume 15 decaying over 0.9 s
        case Voice::HARMONY: {  // square 2 (NR21..NR24): duty 50 %, volume 7 decaying over 2.5 s
            const uint8_t base = voice == Voice::LEAD ? 0x10 : 0x15;
            if (value == REST) {
                w(base + 2, 0x00);  // envelope 0, decreasing: the channel's DAC turns off
                break;
            }
            const uint16_t x = frequencyFor(value, 131072.0);
            w(base + 2, voice == Voice::LEAD ? 0xF4 : 0x75);
            w(base + 3, x & 0xFF);
            w(base + 4, 0x80 | (x >> 8));  // trigger, no length limit
            break;
        }
        case Voice::BASS: {  // wave channel (NR30..NR34)
            if (value == REST) {
                w(0x1A, 0x00);  // DAC off
                break;
            }
            const uint16_t x = frequencyFor(value, 65536.0);
            w(0x1A, 0x80);  // DAC on
            w(0x1C, 0x20);  // full volume
            w(0x1D, x & 0xFF);
            w(0x1E, 0x80 | (x >> 8));
            break;
        }
        case Voice::DRUMS:  // noise (NR41..NR44)
            switch (static_cast<Drum>(value)) {
                case Drum::KICK:
                    w(0x21, 0xC1), w(0x22, 0x71), w(0x23, 0x80);  // volume 12 decaying fast, low noise
                    break;
                case Drum::SNARE:
                    w(0x21, 0xA2), w(0x22, 0x52), w(0x23, 0x80);  // volume 10, middle noise
                    break;
                case Drum::HAT:
                    w(0x21, 0x41), w(0x22, 0x10), w(0x23, 0x80);  // volume 4 decaying fast, high noise
                    break;
            }
            break;
    }
}

std::vector<RegisterWrite> setupWrites() {
    std::vector<RegisterWrite> setup = {
        {0x26, 0x80},  // NR52: sound on (first: the other registers ignore writes while it is off)
        {0x24, 0x77},  // NR50: both terminals at full volume
        {0x25, 0xFF},  // NR51: every channel to both terminals
        {0x10, 0x00},  // NR10: no sweep
        {0x11, 0x40},  // NR11: duty 25 %
        {0x16, 0x80},  // NR21: duty 50 %
        {0x1A, 0x00},  // NR30: wave DAC off while its RAM is written
        {0x20, 0x00},  // NR41: no length
    };
    // Wave RAM ($FF30..$FF3F): 32 four-bit samples rising 0..15 then falling 15..0.
    for (int i = 0; i < 16; ++i) {
        const int first = i < 8 ? 2 * i : 31 - 2 * i;
        const int second = i < 8 ? 2 * i + 1 : 30 - 2 * i;
        setup.push_back({static_cast<uint8_t>(0x30 + i), static_cast<uint8_t>(first << 4 | second)});
    }
    return setup;
}

}  // namespace

std::vector<uint8_t> makeGameBoyTune(const TuneScore& score) {
    const Arrangement arrangement = arrange(score);
    const EncodedStream stream = encodeStream(setupWrites(), renderFrames(arrangement, writeEvent));
    const auto lo = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
    const auto hi = [](int v) { return static_cast<uint8_t>(v >> 8); };

    Assembler a(LOAD_ADDRESS);
    a.label("init");
    a.bytes({0x21}), a.address("stream");           // LD HL,stream
    a.bytes({0x7D});                                // LD A,L
    a.bytes({0xEA, lo(STATE), hi(STATE)});          // LD (STATE),A
    a.bytes({0x7C});                                // LD A,H
    a.bytes({0xEA, lo(STATE + 1), hi(STATE + 1)});  // LD (STATE+1),A
    a.bytes({0xAF});                                // XOR A
    a.bytes({0xEA, lo(STATE + 2), hi(STATE + 2)});  // LD (STATE+2),A
    a.bytes({0xC9});                                // RET

    a.label("play");
    a.bytes({0x21, lo(STATE + 2), hi(STATE + 2)});  // LD HL,STATE+2
    a.bytes({0x7E});                                // LD A,(HL)
    a.bytes({0xB7});                                // OR A
    a.bytes({0x28}), a.relative("run");             // JR Z,run
    a.bytes({0x35});                                // DEC (HL)
    a.bytes({0xC9});                                // RET
    a.label("run");
    a.bytes({0xFA, lo(STATE), hi(STATE)});          // LD A,(STATE)
    a.bytes({0x6F});                                // LD L,A
    a.bytes({0xFA, lo(STATE + 1), hi(STATE + 1)});  // LD A,(STATE+1)
    a.bytes({0x67});                                // LD H,A
    a.label("next");
    a.bytes({0x2A});                         // LD A,(HL+)
    a.bytes({0xCB, 0x7F});                   // BIT 7,A
    a.bytes({0x20}), a.relative("special");  // JR NZ,special
    a.bytes({0x4F});                         // LD C,A
    a.bytes({0x2A});                         // LD A,(HL+)
    a.bytes({0xE2});                         // LD ($FF00+C),A
    a.bytes({0x18}), a.relative("next");     // JR next
    a.label("special");
    a.bytes({0xFE, 0xFF});                          // CP $FF
    a.bytes({0x28}), a.relative("rewind");          // JR Z,rewind
    a.bytes({0xE6, 0x7F});                          // AND $7F
    a.bytes({0xEA, lo(STATE + 2), hi(STATE + 2)});  // LD (STATE+2),A
    a.bytes({0x7D});                                // LD A,L
    a.bytes({0xEA, lo(STATE), hi(STATE)});          // LD (STATE),A
    a.bytes({0x7C});                                // LD A,H
    a.bytes({0xEA, lo(STATE + 1), hi(STATE + 1)});  // LD (STATE+1),A
    a.bytes({0xC9});                                // RET
    a.label("rewind");
    a.bytes({0x21}), a.address("loop");   // LD HL,loop
    a.bytes({0x18}), a.relative("next");  // JR next

    a.label("stream");
    a.append({stream.bytes.begin(), stream.bytes.begin() + static_cast<long>(stream.loopOffset)});
    a.label("loop");
    a.append({stream.bytes.begin() + static_cast<long>(stream.loopOffset), stream.bytes.end()});

    return shared::music::makeGbs({.title = score.title, .author = "Orveltide", .copyright = TUNE_COPYRIGHT},
                                  {.code = a.finish(),
                                   .loadAddress = LOAD_ADDRESS,
                                   .initAddress = a.addressOf("init"),
                                   .playAddress = a.addressOf("play")});
}

}  // namespace orv::tools::tunes
