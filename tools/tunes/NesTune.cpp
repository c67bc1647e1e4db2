// The NES driver: a 6502 player of the register stream (RegisterStream.hpp) for the APU's two pulse
// channels, triangle and noise. Envelopes are the APU's own, so a note is a handful of writes.
#include <cmath>
#include <stdexcept>

#include "shared/music/NsfMaker.hpp"
#include "tools/tunes/Assembler.hpp"
#include "tools/tunes/Drivers.hpp"
#include "tools/tunes/RegisterStream.hpp"

namespace orv::tools::tunes {

namespace {

constexpr double NTSC_CPU_HZ = 1789773.0;
constexpr uint16_t LOAD_ADDRESS = 0x8000;

// Pulse: CPU / (16 (t + 1)); triangle: CPU / (32 (t + 1)); t = 8..2047 (the APU mutes pulses below 8).
uint16_t timerFor(int note, double divisor) {
    const long t = std::lround(NTSC_CPU_HZ / (divisor * noteHz(note))) - 1;
    if (t < 8 || t > 0x7FF)
        throw std::invalid_argument("The NES APU cannot play note " + std::to_string(note));
    return static_cast<uint16_t>(t);
}

void writeEvent(Voice voice, int value, std::vector<RegisterWrite>& out) {
    const auto w = [&out](uint8_t reg, int v) { out.push_back({reg, static_cast<uint8_t>(v)}); };
    switch (voice) {
        case Voice::LEAD:       // pulse 1: duty 25 %, decaying envelope (0.7 s from full to silence)
        case Voice::HARMONY: {  // pulse 2: duty 50 %, constant volume 5
            const uint8_t base = voice == Voice::LEAD ? 0x00 : 0x04;
            if (value == REST) {
                w(base, 0x30);  // constant volume 0
                break;
            }
            const uint16_t t = timerFor(value, 16.0);
            w(base, voice == Voice::LEAD ? 0x4A : 0x95);
            w(base + 2, t & 0xFF);
            w(base + 3, 0x08 | (t >> 8));  // length index 1 (254 frames), restarts the envelope
            break;
        }
        case Voice::BASS:  // triangle
            if (value == REST) {
                w(0x08, 0x80);  // linear counter reload 0: silent from the next quarter frame
                w(0x0B, 0x00);
                break;
            }
            w(0x08, 0xFF);  // linear counter held at its maximum: sounds until the next write
            w(0x0A, timerFor(value, 32.0) & 0xFF);
            w(0x0B, 0x08 | (timerFor(value, 32.0) >> 8));
            break;
        case Voice::DRUMS:
            switch (static_cast<Drum>(value)) {
                case Drum::KICK:
                    w(0x0C, 0x02), w(0x0E, 0x0D), w(0x0F, 0x08);  // decay over 0.2 s, low noise
                    break;
                case Drum::SNARE:
                    w(0x0C, 0x03), w(0x0E, 0x06), w(0x0F, 0x08);  // decay over 0.25 s, middle noise
                    break;
                case Drum::HAT:
                    w(0x0C, 0x14), w(0x0E, 0x01), w(0x0F, 0x38);  // volume 4 for 3 frames, high noise
                    break;
            }
            break;
    }
}

}  // namespace

std::vector<uint8_t> makeNesTune(const TuneScore& score) {
    const Arrangement arrangement = arrange(score);
    const std::vector<RegisterWrite> setup = {
        {0x15, 0x0F},                // enable both pulses, triangle and noise
        {0x01, 0x08},                // pulse sweeps off (negate set, so they never mute low notes)
        {0x05, 0x08}, {0x00, 0x30},  // pulses silent
        {0x04, 0x30}, {0x08, 0x80},  // triangle silent
    };
    const EncodedStream stream = encodeStream(setup, renderFrames(arrangement, writeEvent));

    // Zero page: $00/$01 the stream pointer, $02 the frames left to wait.
    Assembler a(LOAD_ADDRESS);
    a.label("init");
    a.bytes({0xA9}), a.lowByte("stream");   // LDA #<stream
    a.bytes({0x85, 0x00});                  // STA $00
    a.bytes({0xA9}), a.highByte("stream");  // LDA #>stream
    a.bytes({0x85, 0x01});                  // STA $01
    a.bytes({0xA9, 0x00});                  // LDA #0
    a.bytes({0x85, 0x02});                  // STA $02
    a.bytes({0x60});                        // RTS

    a.label("fetch");                        // A = next stream byte, pointer advanced; Y = 0, X kept
    a.bytes({0xA0, 0x00});                   // LDY #0
    a.bytes({0xB1, 0x00});                   // LDA ($00),Y
    a.bytes({0xE6, 0x00});                   // INC $00
    a.bytes({0xD0}), a.relative("fetched");  // BNE fetched
    a.bytes({0xE6, 0x01});                   // INC $01
    a.label("fetched");
    a.bytes({0x60});  // RTS

    a.label("play");
    a.bytes({0xA5, 0x02});               // LDA $02
    a.bytes({0xF0}), a.relative("run");  // BEQ run
    a.bytes({0xC6, 0x02});               // DEC $02
    a.bytes({0x60});                     // RTS
    a.label("run");
    a.bytes({0x20}), a.address("fetch");     // JSR fetch
    a.bytes({0xAA});                         // TAX
    a.bytes({0x30}), a.relative("special");  // BMI special
    a.bytes({0x20}), a.address("fetch");     // JSR fetch
    a.bytes({0x9D, 0x00, 0x40});             // STA $4000,X
    a.bytes({0x4C}), a.address("run");       // JMP run
    a.label("special");
    a.bytes({0xE0, 0xFF});                  // CPX #$FF
    a.bytes({0xF0}), a.relative("rewind");  // BEQ rewind
    a.bytes({0x8A});                        // TXA
    a.bytes({0x29, 0x7F});                  // AND #$7F
    a.bytes({0x85, 0x02});                  // STA $02
    a.bytes({0x60});                        // RTS
    a.label("rewind");
    a.bytes({0xA9}), a.lowByte("loop");   // LDA #<loop
    a.bytes({0x85, 0x00});                // STA $00
    a.bytes({0xA9}), a.highByte("loop");  // LDA #>loop
    a.bytes({0x85, 0x01});                // STA $01
    a.bytes({0x4C}), a.address("run");    // JMP run

    a.label("stream");
    a.append({stream.bytes.begin(), stream.bytes.begin() + static_cast<long>(stream.loopOffset)});
    a.label("loop");
    a.append({stream.bytes.begin() + static_cast<long>(stream.loopOffset), stream.bytes.end()});

    return shared::music::makeNsf({.title = score.title, .artist = "Orveltide", .copyright = TUNE_COPYRIGHT},
                                  {.code = a.finish(),
                                   .loadAddress = LOAD_ADDRESS,
                                   .initAddress = a.addressOf("init"),
                                   .playAddress = a.addressOf("play")});
}

}  // namespace orv::tools::tunes
