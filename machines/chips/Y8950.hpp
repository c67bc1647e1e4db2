#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/FmOperator.hpp"

namespace orv::machines::chips {

// The ADPCM-B unit's registers and decoder. A plain record; the sample RAM is saved beside it.
struct AdpcmState {
    std::uint32_t start = 0;         // byte addresses in the sample RAM
    std::uint32_t stop = 0;          // the last byte of the sample
    std::uint32_t address = 0;       // the next byte to play or write
    std::uint32_t stepFraction = 0;  // towards the next nibble, in 1/65536
    std::uint16_t deltaN = 0;        // nibbles per native sample, in 1/65536
    std::uint8_t control = 0;        // register 07h
    std::uint8_t volume = 0;         // register 12h
    std::uint8_t playing = 0;
    std::uint8_t lowNibble = 0;  // 1 when the next nibble is the low half of the byte at `address`
    std::uint8_t ended = 0;      // the end-of-sample flag
    std::uint8_t written = 0;    // 1 once the RAM has been written: before that it need not be saved
    std::int32_t sample = 0;     // the decoder's output, 16 bits
    std::int32_t step = 127;     // the decoder's step size
    bool operator==(const AdpcmState&) const = default;
};
static_assert(std::is_trivially_copyable_v<AdpcmState>);

// Everything else the Y8950 holds: its registers, its 18 operators, the LFOs and the noise. A plain record.
struct Y8950State {
    std::array<std::uint8_t, 0x100> registers{};
    std::array<FmSlot, 18> slots{};  // channel n: modulator 2n, carrier 2n + 1
    AdpcmState adpcm{};
    std::uint32_t noise = 1;
    std::uint16_t tremoloCounter = 0;
    std::uint8_t tremoloPosition = 0;
    std::uint8_t address = 0;
    std::uint16_t vibratoCounter = 0;
    std::uint8_t vibratoPosition = 0;
    std::uint8_t reserved = 0;
    std::int64_t nextSample = 0;
    std::int32_t output = 0;
    std::int32_t reserved2 = 0;
    bool operator==(const Y8950State&) const = default;
};
static_assert(std::is_trivially_copyable_v<Y8950State>);

// The Yamaha Y8950 (MSX-AUDIO): the OPL's nine two-operator FM channels (or six and the five rhythm sounds) with
// a 10-bit frequency number and 3-bit block (a channel sounds at fnumber * 2^block * rate / 2^20, the rate being
// the clock of 3,579,545 Hz over 72), and the ADPCM-B unit that plays 4-bit Yamaha ADPCM from 256 KiB of sample
// RAM at delta-N / 65536 nibbles per native sample. The CPU fills the RAM through register 0Fh after setting
// register 07h to record into memory (60h); start and stop addresses count 4-byte units. Ports on the MSX: C0h
// (address) and C1h (data). Each native sample's mix goes to the synthesis at its own clock.
// Thread affinity: one thread at a time; takes no lock.
class Y8950 {
  public:
    static constexpr int CLOCKS_PER_SAMPLE = 72;
    static constexpr std::size_t SAMPLE_RAM = 256 * 1024;
    static constexpr std::uint32_t ADDRESS_UNIT = 4;

    Y8950() : ram_(SAMPLE_RAM, 0) {}

    // Registers and operators at rest, the sample RAM cleared, time at clock 0.
    void reset();
    void run(std::int64_t clock, BandLimitedSynth& synth);
    void selectRegister(std::uint8_t value) { state_.address = value; }
    void writeData(std::uint8_t value) { write(state_.address, value); }
    void write(std::uint8_t reg, std::uint8_t value);
    // The status port: bit 0 while the ADPCM unit plays or records, bit 4 at a sample's end.
    std::uint8_t status() const;
    // One native sample's mix (for the tests).
    std::int32_t sample();

    // The chip's share of the mix (see withGain); a setting of the machine, not part of the state.
    void setGain(std::int32_t gain) { gain_ = gain; }

    Y8950State& state() { return state_; }
    const Y8950State& state() const { return state_; }
    std::vector<std::uint8_t>& ram() { return ram_; }

  private:
    void update(int channel);
    void updateSlot(int channel, int which, bool key);
    std::int32_t adpcmSample();
    void decodeNibble();

    Y8950State state_{};
    std::vector<std::uint8_t> ram_;
    std::int32_t gain_ = GAIN_UNITY;
};

}  // namespace orv::machines::chips
