// Design note. Operator registers 20h-35h, 40h-55h, 60h-75h, 80h-95h are laid out by offset: offsets 0-2, 8-A,
// 10h-12h are the modulators of channels 0-2, 3-5, 6-8, and offsets 3-5, B-D, 13h-15h their carriers (6, 7, Eh,
// Fh are not operators). 20h: AM, vibrato, sustained envelope, key-scaled rate, multiplier; 40h: key-scale level
// (bits 7-6: 0 none, 1 3 dB, 2 1.5 dB, 3 6 dB an octave) and total level; 60h: attack and decay; 80h: sustain
// level and release. A0h-A8h: low 8 bits of the frequency number; B0h-B8h: key (5), block (4-2), top 2 bits;
// BDh: AM depth (7: 4.8 dB, else 1 dB), vibrato depth (6: 14 cents, else 7), rhythm mode (5), the keys of bass
// drum, snare, tom, cymbal and hi-hat (4-0); C0h-C8h: feedback (3-1) and additive connection (0). Register 08h
// bit 6 picks the key-scale split bit. A sustained operator holds its sustain level while keyed; otherwise it
// goes on falling at its release rate. ADPCM: 07h control (start 7, record 6, memory 5, repeat 4, reset 0),
// 09h/0Ah start, 0Bh/0Ch stop, 0Fh data, 10h/11h delta-N, 12h volume. Decoding: each nibble's magnitude m and
// sign move the sample by (2m + 1) * step / 8, and the step is scaled by 57/64 for m below 4, else by 77, 102,
// 128, 153 /64, kept within 127..24576.
#include "machines/chips/Y8950.hpp"

#include <algorithm>

namespace orv::machines::chips {

namespace {

constexpr std::array<std::uint32_t, 16> MULTIPLIER_TIMES_2{1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
constexpr std::array<int, 8> ADPCM_STEP_SCALE{57, 57, 57, 57, 77, 102, 128, 153};
constexpr int BASS_DRUM = 6;
constexpr std::uint8_t START = 0x80;
constexpr std::uint8_t RECORD = 0x40;
constexpr std::uint8_t REPEAT = 0x10;
constexpr std::uint8_t RESET = 0x01;

// The operator at register offset `offset` (0..15h): channel * 2 + (1 for the carrier), or -1.
int slotOf(int offset) {
    const int column = offset & 7;
    if (offset > 0x15 || column > 5) {
        return -1;
    }
    const int channel = (offset >> 3) * 3 + column % 3;
    return channel * 2 + column / 3;
}

// The register offset of channel `channel`'s operator `which`.
int offsetOf(int channel, int which) {
    return (channel / 3) * 8 + channel % 3 + 3 * which;
}

}  // namespace

void Y8950::reset() {
    state_ = Y8950State{};
    std::fill(ram_.begin(), ram_.end(), std::uint8_t{0});
    for (int ch = 0; ch < 9; ++ch) {
        update(ch);
    }
}

void Y8950::updateSlot(int channel, int which, bool key) {
    FmSlot& slot = state_.slots[static_cast<std::size_t>(2 * channel + which)];
    const auto& r = state_.registers;
    const auto ch = static_cast<std::size_t>(channel);
    const auto o = static_cast<std::size_t>(offsetOf(channel, which));
    const int fnumber = r[0xA0 + ch] | (r[0xB0 + ch] & 3) << 8;
    const int block = (r[0xB0 + ch] >> 2) & 7;
    const std::uint8_t control = r[0x20 + o];
    const std::uint32_t multiplier = MULTIPLIER_TIMES_2[control & 15];
    slot.phaseStep = (static_cast<std::uint32_t>(fnumber) << block) * multiplier / 2;
    const bool deepVibrato = (r[0xBD] & 0x40) != 0;
    slot.vibratoStep = (static_cast<std::uint32_t>(fnumber >> 7) << block) * multiplier / (deepVibrato ? 2 : 4);
    slot.tremolo = (control >> 7) & 1;
    slot.vibrato = (control >> 6) & 1;
    const bool sustained = (control & 0x20) != 0;
    const bool split = (r[0x08] & 0x40) != 0;
    const int keyCode = block << 1 | (split ? (fnumber >> 8) & 1 : fnumber >> 9);
    const int keyScale = (control & 0x10) != 0 ? keyCode : keyCode >> 2;
    static constexpr std::array<int, 4> KEY_SCALE_SHIFT{3, 1, 2, 0};
    const std::uint16_t scaleLevel =
        fm::keyScaleLevel(fnumber >> 6, block, KEY_SCALE_SHIFT[static_cast<std::size_t>(r[0x40 + o] >> 6)]);
    slot.attenuation = static_cast<std::uint16_t>((r[0x40 + o] & 0x3F) * 4 + scaleLevel);
    slot.halfSine = 0;
    slot.attackRate = fm::rate(r[0x60 + o] >> 4, keyScale);
    slot.decayRate = fm::rate(r[0x60 + o] & 15, keyScale);
    const int sustainLevel = r[0x80 + o] >> 4;
    slot.sustainLevel = static_cast<std::uint16_t>(sustainLevel == 15 ? fm::SILENT : sustainLevel * 16);
    const int release = r[0x80 + o] & 15;
    slot.sustainRate = sustained ? 0 : fm::rate(release, keyScale);
    slot.releaseRate = fm::rate(release, keyScale);
    if (key && slot.key == 0) {
        fm::keyOn(slot);
    } else if (!key && slot.key != 0) {
        fm::keyOff(slot);
    }
}

void Y8950::update(int channel) {
    const auto& r = state_.registers;
    const bool channelKey = (r[static_cast<std::size_t>(0xB0 + channel)] & 0x20) != 0;
    bool modulatorKey = channelKey;
    bool carrierKey = channelKey;
    if ((r[0xBD] & 0x20) != 0 && channel >= BASS_DRUM) {
        const std::uint8_t keys = r[0xBD];
        static constexpr std::array<std::array<int, 2>, 3> BITS{{{4, 4}, {0, 3}, {2, 1}}};
        const auto& bits = BITS[static_cast<std::size_t>(channel - BASS_DRUM)];
        modulatorKey = channelKey || (keys >> bits[0] & 1) != 0;
        carrierKey = channelKey || (keys >> bits[1] & 1) != 0;
    }
    updateSlot(channel, 0, modulatorKey);
    updateSlot(channel, 1, carrierKey);
}

void Y8950::write(std::uint8_t reg, std::uint8_t value) {
    state_.registers[reg] = value;
    AdpcmState& a = state_.adpcm;
    if (reg >= 0x20 && reg < 0xA0) {
        const int slot = slotOf(reg & 0x1F);
        if (slot >= 0) {
            update(slot / 2);
        }
        return;
    }
    if ((reg >= 0xA0 && reg <= 0xA8) || (reg >= 0xB0 && reg <= 0xB8)) {
        update(reg & 0x0F);
        return;
    }
    switch (reg) {
        case 0x07:
            a.control = value;
            if ((value & RESET) != 0) {
                a.playing = 0;
                break;
            }
            a.address = a.start;
            a.lowNibble = 0;
            a.ended = 0;
            a.sample = 0;
            a.step = 127;
            a.stepFraction = 0;
            a.playing = (value & START) != 0 && (value & RECORD) == 0 ? 1 : 0;
            break;
        case 0x08:
        case 0xBD:
            for (int ch = 0; ch < 9; ++ch) {
                update(ch);
            }
            break;
        case 0x09:
        case 0x0A:
            a.start = static_cast<std::uint32_t>(state_.registers[0x09] | state_.registers[0x0A] << 8) * ADDRESS_UNIT %
                      SAMPLE_RAM;
            a.address = a.start;
            a.lowNibble = 0;
            break;
        case 0x0B:
        case 0x0C:
            a.stop =
                ((static_cast<std::uint32_t>(state_.registers[0x0B] | state_.registers[0x0C] << 8) + 1) * ADDRESS_UNIT -
                 1) %
                SAMPLE_RAM;
            break;
        case 0x0F:
            if ((a.control & RECORD) != 0) {
                ram_[a.address % SAMPLE_RAM] = value;
                a.written = 1;
                if (a.address == a.stop) {
                    a.ended = 1;
                    a.address = a.start;
                } else {
                    a.address = (a.address + 1) % SAMPLE_RAM;
                }
            }
            break;
        case 0x10:
        case 0x11:
            a.deltaN = static_cast<std::uint16_t>(state_.registers[0x10] | state_.registers[0x11] << 8);
            break;
        case 0x12:
            a.volume = value;
            break;
        default:
            break;
    }
}

std::uint8_t Y8950::status() const {
    const AdpcmState& a = state_.adpcm;
    return static_cast<std::uint8_t>((a.playing != 0 ? 0x01 : 0) | (a.ended != 0 ? 0x10 : 0));
}

void Y8950::decodeNibble() {
    AdpcmState& a = state_.adpcm;
    const std::uint8_t byte = ram_[a.address % SAMPLE_RAM];
    const int nibble = a.lowNibble != 0 ? byte & 15 : byte >> 4;
    const int magnitude = nibble & 7;
    const int difference = ((2 * magnitude + 1) * a.step) >> 3;
    a.sample = std::clamp(a.sample + ((nibble & 8) != 0 ? -difference : difference), -32768, 32767);
    a.step = std::clamp((a.step * ADPCM_STEP_SCALE[static_cast<std::size_t>(magnitude)]) >> 6, 127, 24576);
    if (a.lowNibble == 0) {
        a.lowNibble = 1;
        return;
    }
    a.lowNibble = 0;
    if (a.address == a.stop) {
        a.ended = 1;
        if ((a.control & REPEAT) != 0) {
            a.address = a.start;
            a.sample = 0;
            a.step = 127;
        } else {
            a.playing = 0;
            a.sample = 0;
        }
        return;
    }
    a.address = (a.address + 1) % SAMPLE_RAM;
}

std::int32_t Y8950::adpcmSample() {
    AdpcmState& a = state_.adpcm;
    if (a.playing == 0) {
        return 0;
    }
    a.stepFraction += a.deltaN;
    while (a.stepFraction >= 0x10000 && a.playing != 0) {
        a.stepFraction -= 0x10000;
        decodeNibble();
    }
    return a.sample * a.volume >> 10;
}

std::int32_t Y8950::sample() {
    const fm::FmLfo lfo = fm::stepLfo(state_);
    const std::uint32_t tremolo = (state_.registers[0xBD] & 0x80) != 0 ? lfo.tremolo : lfo.tremolo * 5 / 26;
    const bool rhythm = (state_.registers[0xBD] & 0x20) != 0;
    std::int32_t sum = 0;
    auto& s = state_.slots;
    for (int ch = 0; ch < (rhythm ? BASS_DRUM + 1 : 9); ++ch) {
        const std::uint8_t connection = state_.registers[static_cast<std::size_t>(0xC0 + ch)];
        const std::int32_t out =
            fm::channelSample(s[static_cast<std::size_t>(2 * ch)], s[static_cast<std::size_t>(2 * ch + 1)],
                              (connection >> 1) & 7, (connection & 1) != 0, lfo.vibratoPosition, tremolo);
        sum += rhythm && ch == BASS_DRUM ? 2 * out : out;
    }
    if (rhythm) {
        sum += fm::rhythmSample(s[14], s[15], s[16], s[17], state_.noise & 1, lfo.vibratoPosition, tremolo);
    }
    return 2 * sum + adpcmSample();
}

void Y8950::run(std::int64_t clock, BandLimitedSynth& synth) {
    while (state_.nextSample < clock) {
        const std::int32_t out = withGain(sample(), gain_);
        if (out != state_.output) {
            synth.addDelta(state_.nextSample, out - state_.output);
            state_.output = out;
        }
        state_.nextSample += CLOCKS_PER_SAMPLE;
    }
}

}  // namespace orv::machines::chips
