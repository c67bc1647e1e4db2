// The Master System driver: the tune recorded as a VGM stream of SN76489 writes, one frame (735 samples of
// 1/44,100 s) at a time. The chip has no envelopes, so the volume steps are written out frame by frame.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "shared/music/VgmMaker.hpp"
#include "tools/tunes/Drivers.hpp"

namespace orv::tools::tunes {

namespace {

constexpr double CLOCK_HZ = 3579545.0;
constexpr uint32_t SAMPLES_PER_FRAME = 735;
constexpr int SILENT = 15;  // attenuation 15 = off; 0 = loudest, 2 dB a step

// A channel's volume: starts at `attenuation`, one step quieter every `framesPerStep` frames down to `floor`.
struct Envelope {
    int attenuation = SILENT;
    int floor = SILENT;
    int framesPerStep = 0;  // 0: held
    int age = 0;
};

// Tone: clock / (32 N), N = 1..1023.
uint16_t dividerFor(int note) {
    const long n = std::lround(CLOCK_HZ / (32.0 * noteHz(note)));
    if (n < 1 || n > 1023)
        throw std::invalid_argument("The SN76489 cannot play note " + std::to_string(note));
    return static_cast<uint16_t>(n);
}

class Recorder {
  public:
    void write(uint8_t value) {
        flushWait();
        commands_.push_back(0x50);
        commands_.push_back(value);
    }
    void endFrame() { ++waitFrames_; }
    void flushWait() {
        while (waitFrames_ > 0) {
            const uint32_t frames = std::min<uint32_t>(waitFrames_, 0xFFFF / SAMPLES_PER_FRAME);
            if (frames == 1) {
                commands_.push_back(0x62);  // wait 735 samples
            } else {
                const uint32_t samples = frames * SAMPLES_PER_FRAME;
                commands_.push_back(0x61);  // wait n samples
                commands_.push_back(static_cast<uint8_t>(samples));
                commands_.push_back(static_cast<uint8_t>(samples >> 8));
            }
            waitFrames_ -= frames;
        }
    }
    std::vector<uint8_t>& commands() { return commands_; }

  private:
    std::vector<uint8_t> commands_;
    uint32_t waitFrames_ = 0;
};

void setAttenuation(Recorder& out, int channel, int attenuation) {
    out.write(static_cast<uint8_t>(0x90 | channel << 5 | attenuation));
}

// What a voice event starts: the tone or noise writes and the channel's envelope.
Envelope startEvent(Recorder& out, Voice voice, int value) {
    const int channel = static_cast<int>(voice);  // lead, harmony, bass on tones 0..2; drums on noise (3)
    if (value == REST)
        return {};
    if (voice == Voice::DRUMS) {
        switch (static_cast<Drum>(value)) {
            case Drum::KICK:
                out.write(0xE6);  // white noise, lowest rate
                return {.attenuation = 1, .floor = SILENT, .framesPerStep = 1};
            case Drum::SNARE:
                out.write(0xE5);  // white noise, middle rate
                return {.attenuation = 3, .floor = SILENT, .framesPerStep = 2};
            case Drum::HAT:
                out.write(0xE4);  // white noise, highest rate
                return {.attenuation = 9, .floor = SILENT, .framesPerStep = 1};
        }
    }
    const uint16_t n = dividerFor(value);
    out.write(static_cast<uint8_t>(0x80 | channel << 5 | (n & 0x0F)));  // latch the tone, low 4 bits
    out.write(static_cast<uint8_t>(n >> 4));                            // high 6 bits
    switch (voice) {
        case Voice::LEAD:
            return {.attenuation = 1, .floor = 7, .framesPerStep = 5};
        case Voice::HARMONY:
            return {.attenuation = 6, .floor = 11, .framesPerStep = 10};
        default:
            return {.attenuation = 3, .floor = 6, .framesPerStep = 12};
    }
}

}  // namespace

std::vector<uint8_t> makeSn76489Tune(const TuneScore& score) {
    const Arrangement arrangement = arrange(score);
    Recorder out;
    for (int channel = 0; channel < VOICE_COUNT; ++channel)
        setAttenuation(out, channel, SILENT);
    const std::size_t loopOffset = out.commands().size();

    std::array<Envelope, VOICE_COUNT> envelopes{};
    std::array<std::size_t, VOICE_COUNT> next{};
    for (int frame = 0; frame < arrangement.totalFrames; ++frame) {
        for (int v = 0; v < VOICE_COUNT; ++v) {
            const std::vector<VoiceEvent>& events = arrangement.voices[v];
            Envelope& envelope = envelopes[v];
            if (next[v] < events.size() && events[next[v]].frame == frame) {
                // Every voice has an event on frame 0, so the loop starts from the same state as the first pass.
                envelope = startEvent(out, static_cast<Voice>(v), events[next[v]++].value);
                setAttenuation(out, v, envelope.attenuation);
            } else if (envelope.framesPerStep > 0 && envelope.attenuation < envelope.floor &&
                       ++envelope.age % envelope.framesPerStep == 0) {
                setAttenuation(out, v, ++envelope.attenuation);
            }
        }
        out.endFrame();
    }
    out.flushWait();

    shared::music::VgmStream stream;
    const uint32_t samples = static_cast<uint32_t>(arrangement.totalFrames) * SAMPLES_PER_FRAME;
    stream.commands = std::move(out.commands());
    stream.totalSamples = samples;
    stream.loopOffset = loopOffset;
    stream.loopSamples = samples;
    return shared::music::makeVgm({.title = score.title,
                                   .game = "Orveltide",
                                   .system = "Sega Master System",
                                   .author = "Orveltide",
                                   .releaseDate = "2026",
                                   .creator = "orveltide-tunes"},
                                  stream);
}

}  // namespace orv::tools::tunes
