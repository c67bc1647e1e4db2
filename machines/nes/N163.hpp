#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/nes/NesTime.hpp"

namespace orv::machines::nes {

struct N163State {
    std::array<std::uint8_t, 128> ram{};  // the wave samples (nibbles, low first) and, from $40, the channels
    std::uint8_t address = 0;             // $F800: bit 7 auto-increment
    std::uint8_t slot = 0;                // the channel the chip works on now, counted from the highest
    std::uint8_t disabled = 0;            // $E000 bit 6
    std::uint8_t reserved = 0;
    std::int32_t timer = 15;  // cycles to the next channel's turn
    std::int32_t output = 0;
    std::int64_t cycle = 0;
    bool operator==(const N163State&) const = default;
};
static_assert(std::is_trivially_copyable_v<N163State>);

// Namco's 163 sound: 128 bytes of RAM holding 4-bit wave samples and, from $40, eight bytes per channel (an
// 18-bit frequency, a 24-bit phase, the wave's length and address, a 4-bit volume; $7F also holds the number of
// channels, 1 to 8, taken from channel 7 down). The chip works on one enabled channel every 15 CPU cycles, in turn:
// it adds the frequency to the phase, wraps it at the length, and puts that channel's sample minus 8 times its volume
// on its DAC, which shows each channel for its 15 cycles in turn, as the chip does. $F800 selects a RAM address
// (bit 7: on from there), $4800 reads and writes it; $E000 bit 6 silences the chip.
// Thread affinity: one thread at a time; takes no lock.
class N163 {
  public:
    static constexpr int CYCLES_PER_CHANNEL = 15;

    void setTime(NesTime time) { time_ = time; }
    // Synthesis units of one step of sample times volume; a setting of the machine.
    void setScale(std::int32_t stepUnits) { unit_ = stepUnits; }

    void reset() { state_ = N163State{}; }
    void run(std::int64_t cycle, chips::BandLimitedSynth& synth);
    // $4800, $E000 and $F800 (other addresses are not the chip's).
    void write(std::uint16_t address, std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth);
    // $4800.
    std::uint8_t readData();

    // The channels that sound, 1 to 8.
    int channelCount() const { return ((state_.ram[0x7F] >> 4) & 7) + 1; }

    N163State& state() { return state_; }

  private:
    std::int32_t stepChannel(int channel);
    void moveAddress();

    NesTime time_{};
    std::int32_t unit_ = 0;
    N163State state_{};
};

}  // namespace orv::machines::nes
