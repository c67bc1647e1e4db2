#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "machines/chips/BandLimitedSynth.hpp"

namespace orv::machines::chips {

// Everything the SCC holds: five 32-sample waves, the channels' periods, volumes and wave positions. A plain
// record.
struct SccState {
    std::array<std::array<std::int8_t, 32>, 5> waves{};
    std::array<std::uint16_t, 5> period{};  // 12 bits
    std::array<std::uint8_t, 5> volume{};   // 4 bits
    std::array<std::uint8_t, 5> position{};
    std::uint8_t enable = 0;       // bit n: channel n sounds
    std::uint8_t deformation = 0;  // the deformation (test) register
    std::array<std::uint8_t, 2> reserved{};
    std::array<std::int64_t, 5> nextStep{};  // clock of each channel's next wave step
    std::int32_t output = 0;              // the level last given to the synthesis: each channel's scaled share summed
    std::array<std::int32_t, 5> level{};  // each channel's current sample times its volume
    bool operator==(const SccState&) const = default;
};
static_assert(std::is_trivially_copyable_v<SccState>);

// Konami's wave-table chips: the SCC (K051649) and the SCC+ (K052539) in its SCC-I mode. Five channels each
// step through a 32-sample signed wave, one sample every period + 1 clocks of the machine's 3,579,545 Hz (so
// a channel sounds at clock / (32 * (period + 1))), scaled by a 4-bit volume. In SCC mode the fourth and
// fifth channels share one wave; in SCC-I mode each has its own. Periods below 9 stop a channel's stepping.
// The deformation register (SCC $98E0-$98FF, SCC-I $B8C0-$B8DF; bits 7-6 rotation, 5 restart, 1-0 frequency):
// bit 0 alone counts only a period's top 4 bits (period >> 8, about 256 times the frequency), bit 1 only its
// top 8 (period >> 4, about 16 times); bit 5 starts a channel's wave from its first sample whenever its period
// is written; a rotation (bits 7-6 not 00) makes the rotating waves read only: 01 every wave, 10 and 11 the
// fourth (in SCC-I mode the fourth and the fifth). What rotation does to the sound is not emulated.
// Thread affinity: one thread at a time; takes no lock.
class Scc {
  public:
    // Synthesis units per 16 of (sample * volume): a full-volume full-scale wave about as loud as the PSG.
    static constexpr std::int32_t SCALE_SIXTEENTHS = 45;

    void reset();
    // Runs every channel to `clock`.
    void run(std::int64_t clock, BandLimitedSynth& synth);
    // A write to the SCC's registers at offset 0x00..0xFF of its window ($9800 in SCC mode) at `clock`. Only the
    // channels the write changes are run to `clock` first: the others go on stepping where they stand until a
    // write reaches them or run() is called, which gives the same deltas at the same clocks.
    void writeScc(std::uint8_t offset, std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth);
    // A write to offset 0x00..0xFF of the SCC-I window ($B800), likewise.
    void writeSccPlus(std::uint8_t offset, std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth);

    // The SCC's share of the mix (see withGain); a setting of the machine, not part of the state.
    void setGain(std::int32_t gain) { gain_ = gain; }

    SccState& state() { return state_; }
    const SccState& state() const { return state_; }

  private:
    // Runs the channels whose bits are set in `channels` (bit n: channel n) to `clock`.
    void runChannels(std::uint8_t channels, std::int64_t clock, BandLimitedSynth& synth);
    void runChannel(std::size_t ch, std::int64_t clock, BandLimitedSynth& synth);
    // Sample `index` of the waves of `channels` (in SCC mode the fourth wave is the fifth channel's too); a
    // read-only wave keeps its samples.
    void writeWave(std::uint8_t channels, std::size_t index, std::uint8_t value, bool readOnly, std::int64_t clock,
                   BandLimitedSynth& synth);
    // The registers past the waves, the same in both modes: 0x00..0x09 periods, 0x0A..0x0E volumes, 0x0F enable.
    void writeControl(std::uint8_t offset, std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth);
    void writeDeformation(std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth);
    // After a write that changed `channels`: their levels anew, and the output's change at `clock`.
    void changed(std::uint8_t channels, std::int64_t clock, BandLimitedSynth& synth);
    // The period the channel counts with under the deformation register's frequency bits.
    std::uint16_t countedPeriod(std::size_t channel) const;
    // Whether the deformation register's rotation keeps `wave` from being written.
    bool rotating(std::size_t wave, bool plus) const;
    void update(std::size_t channel);
    std::int32_t scaled(std::int32_t sum) const;

    SccState state_{};
    std::int32_t gain_ = GAIN_UNITY;
};

}  // namespace orv::machines::chips
