#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/nes/Apu.hpp"
#include "machines/nes/NesTime.hpp"

namespace orv::machines::nes {

// Everything the MMC5 holds for its sound and the program: the pulses, the PCM level, the multiplier and the 1 KiB
// of extended RAM. A plain record.
struct Mmc5State {
    std::array<NesPulse, 2> pulses{};
    std::array<std::uint8_t, 1024> exram{};
    std::uint8_t pcm = 0;
    std::uint8_t pcmReadMode = 0;           // $5010 bit 0
    std::uint8_t irqEnabled = 0;            // $5010 bit 7
    std::uint8_t irqTrip = 0;               // the last value given to the PCM was 0
    std::array<std::uint8_t, 2> factors{};  // $5205, $5206
    std::array<std::uint8_t, 2> reserved{};
    std::int32_t output = 0;      // the level last given to the synthesis
    std::int32_t frameTimer = 0;  // cycles to the next tick of the 240 Hz timer
    std::int64_t cycle = 0;
    bool operator==(const Mmc5State&) const = default;
};
static_assert(std::is_trivially_copyable_v<Mmc5State>);

// The MMC5's sound: two pulses as the APU's but without sweep (so no period mutes them), their envelopes and
// length counters clocked by the chip's own 240 Hz timer, and the 8-bit PCM, mixed linearly: its level written at
// $5011, or in read mode ($5010 bit 0) taken from each CPU read of $8000-$BFFF (the machine gives them, pcmRead). A
// value of 0 leaves the level and trips the interrupt, which $5010 bit 7 enables and a read of $5010 acknowledges.
// Besides, the 8-by-8 multiplier at $5205-$5206 and the extended RAM at $5C00-$5FF5 that NSF programs use.
// Thread affinity: one thread at a time; takes no lock.
class Mmc5 {
  public:
    void setTime(NesTime time) { time_ = time; }
    // Synthesis units of one pulse at volume 15, and of the PCM at 255; settings of the machine.
    void setScale(std::int32_t pulseFull, std::int32_t pcmFull) {
        pulseFull_ = pulseFull;
        pcmFull_ = pcmFull;
    }

    void reset();
    void run(std::int64_t cycle, chips::BandLimitedSynth& synth);
    // $5000-$5015, $5205-$5206 and $5C00-$5FF5 (other addresses are not the chip's).
    void write(std::uint16_t address, std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth);
    // $5015 (the length counters), $5205-$5206 (the product) and the extended RAM; else none.
    std::optional<std::uint8_t> read(std::uint16_t address) const;
    // $5010: the interrupt in bit 7; the read acknowledges it.
    std::uint8_t readIrq();
    // A CPU read of `value` from $8000-$BFFF at `cycle`, which in read mode goes to the PCM.
    void pcmRead(std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth) {
        if (state_.pcmReadMode != 0) {
            pcm(value, cycle, synth);
        }
    }
    bool readMode() const { return state_.pcmReadMode != 0; }
    // Whether the chip holds the CPU's interrupt line low.
    bool irq() const { return state_.irqTrip != 0 && state_.irqEnabled != 0; }

    Mmc5State& state() { return state_; }

  private:
    std::int32_t frameCycles() const;
    void update(std::int64_t cycle, chips::BandLimitedSynth& synth);
    void pcm(std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth);

    NesTime time_{};
    std::int32_t pulseFull_ = 0;
    std::int32_t pcmFull_ = 0;
    Mmc5State state_{};
};

}  // namespace orv::machines::nes
