#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/nes/NesTime.hpp"

namespace orv::machines::nes {

// Everything the Disk System's sound holds. A plain record.
struct FdsState {
    std::array<std::uint8_t, 64> wave{};      // 6-bit samples
    std::array<std::uint8_t, 64> modTable{};  // 3-bit steps
    std::uint8_t soundEnabled = 0;            // $4023 bit 1
    std::uint8_t volumeControl = 0x80;        // $4080
    std::uint8_t modControl = 0x80;           // $4084
    std::uint8_t volumeGain = 0;              // 0..63
    std::uint8_t modGain = 0;
    std::uint8_t waveHalt = 1;          // $4083 bit 7
    std::uint8_t envelopeHalt = 0;      // $4083 bit 6
    std::uint8_t modHalt = 1;           // $4087 bit 7
    std::uint8_t waveWrite = 0;         // $4089 bit 7
    std::uint8_t masterVolume = 0;      // $4089 bits 0-1
    std::uint8_t envelopeSpeed = 0xE8;  // $408A
    std::uint8_t wavePosition = 0;
    std::uint8_t modPosition = 0;
    std::int8_t modCounter = 0;         // 7-bit signed
    std::uint16_t pitch = 0;            // $4082/$4083, 12 bits
    std::uint16_t modPitch = 0;         // $4086/$4087, 12 bits
    std::uint16_t waveAccumulator = 0;  // the wave steps at each carry out of 16 bits
    std::uint16_t modAccumulator = 0;
    std::int32_t volumeTimer = 0;  // cycles to the envelopes' next tick
    std::int32_t modEnvelopeTimer = 0;
    std::int32_t output = 0;  // the level last given to the synthesis's low-passed lane
    std::int32_t reserved = 0;
    std::int64_t cycle = 0;
    bool operator==(const FdsState&) const = default;
};
static_assert(std::is_trivially_copyable_v<FdsState>);

// The Famicom Disk System's sound (the 2C33): a 64-step wavetable of 6-bit samples at a 12-bit pitch (the CPU clock
// times pitch over 2^22), a volume envelope and gain, a modulation unit (a 64-step table of 3-bit pitch steps driving
// a 7-bit counter, scaled by its own envelope's gain, bending the pitch as the chip computes it), the envelopes'
// master speed and the master volume (2/2, 2/3, 2/4, 2/5). Registers at $4040-$408A, reads at $4040-$407F,
// $4090 and $4092. Each change of the output goes at its cycle to the synthesis's low-passed lane, which stands for
// the board's RC low-pass (a first-order filter near 2 kHz): the machine opens it with LOW_PASS_HZ.
// Thread affinity: one thread at a time; takes no lock.
class Fds {
  public:
    // The largest output: wave 63 at gain 32 and master volume 2/2.
    static constexpr std::int32_t FULL_OUTPUT = 63 * 32;
    // The board's low-pass, for the synthesis's low-passed lane: its corner, and where the lane's response is made
    // the RC's (see the note in Fds.cpp).
    static constexpr double LOW_PASS_HZ = 2000.0;
    static constexpr double LOW_PASS_MATCH_HZ = 3500.0;

    void setTime(NesTime time);
    // Synthesis units of FULL_OUTPUT; a setting of the machine.
    void setScale(std::int32_t fullScale) { scale_ = fullScale; }

    void reset();
    void run(std::int64_t cycle, chips::BandLimitedSynth& synth);
    void write(std::uint16_t address, std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth);
    // $4040-$407F, $4090 and $4092 (the top bits read as the open bus's 01); others read 0x40.
    std::uint8_t read(std::uint16_t address) const;

    // The pitch the wave plays at now, the modulation applied.
    std::int32_t wavePitch() const;

    FdsState& state() { return state_; }
    const FdsState& state() const { return state_; }

  private:
    // The cycles until an accumulator that gains `pitch` a cycle carries out of its 16 bits, without a division:
    // a reciprocal of the pitch, made again only when the pitch changes (the wave's changes with each step of
    // the modulation). Not part of the state: it follows from it.
    struct Divider {
        std::int32_t pitch = 0;
        std::uint64_t reciprocal = 0;  // 2^40 / pitch, rounded up
        std::int64_t cyclesToCarry(std::uint16_t accumulator, std::int32_t to);
    };

    std::int32_t envelopePeriod(std::uint8_t control) const;
    bool envelopesRun() const;
    void tickEnvelope(std::uint8_t control, std::uint8_t& gain);
    void stepModulation();
    // The gain of the chip's output (volume, master volume, scale), and the output of a wave sample at it.
    std::int64_t levelGain() const;
    static std::int32_t levelOf(std::uint8_t sample, std::int64_t levelGain);
    void update(std::int64_t cycle, chips::BandLimitedSynth& synth);
    // The wave's steps from `t` while the next one comes before `end`, at `pitch`, the gains holding; returns the
    // cycle of the last step (or `t`).
    std::int64_t runWave(std::int64_t t, std::int64_t end, std::int32_t pitch, chips::BandLimitedSynth& synth);

    NesTime time_{};
    std::int32_t scale_ = 0;
    FdsState state_{};
    Divider wave_{};
    Divider mod_{};
};

}  // namespace orv::machines::nes
