#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/StereoSides.hpp"
#include "machines/driver/MusicMachine.hpp"
#include "machines/z80/Z80.hpp"

namespace orv::machines::driver {

// The machine's own part of a saved state: time, the VSYNC count and the driver call in progress.
struct MachineState {
    std::int64_t clock = 0;       // machine clocks since the reset
    std::int64_t frame = 0;       // VSYNC periods begun since the reset
    std::int64_t callCycles = 0;  // clocks the current init or play call has run
    std::uint8_t inCall = 0;      // 1 while the driver runs a call of ours
    std::uint8_t initDone = 0;    // 1 once the init call returned
    std::uint8_t stopped = 0;     // 1 once the song stopped
    std::uint8_t song = 0;
    std::uint8_t started = 0;  // 1 after the first reset
    std::array<std::uint8_t, 3> reserved{};
    bool operator==(const MachineState&) const = default;
};
static_assert(std::is_trivially_copyable_v<MachineState>);

// What every machine's calculate() does: silence until the machine is `started`; else a block of left.size()
// frames opened on the synthesis and the sides, `runTo(clock)` bringing the machine and its chips to the block's
// end clock, and the block read out to `left` and `right` (see MusicMachine::calculate).
template <typename RunTo>
void calculateBlock(bool started, chips::BandLimitedSynth& synth, chips::StereoSides& sides,
                    std::span<std::int16_t> left, std::span<std::int16_t> right, RunTo&& runTo) {
    if (!started) {
        std::fill(left.begin(), left.end(), std::int16_t{0});
        std::fill(right.begin(), right.end(), std::int16_t{0});
        return;
    }
    const auto count = static_cast<std::int32_t>(left.size());
    synth.begin(count);
    sides.begin(count);
    runTo(synth.clockOfSample(synth.state().samples + count));
    synth.finish(left);
    sides.finish(left, right);
}

// Where a music driver is called and how the machine interrupts it.
struct DriverCalls {
    std::uint16_t initAddress = 0;
    std::uint16_t playAddress = 0;
    std::uint16_t stackTop = 0;  // SP before a call; the call pushes its return address below it
    std::int32_t vsyncHz = 60;
    std::uint8_t interruptByte = 0xFF;  // the bus byte of a mode 0 interrupt (RST 38h)
};

// A Z80 machine that plays a music driver: reset() calls its init with the song in A; afterwards its play routine
// is called once per VSYNC. A call returns to our loop through a trap on its return address ($0000, reached with SP
// back at the stack top). The song stops when the driver halts with interrupts off, or when one call runs longer
// than two seconds of machine time. The Z80 runs at 3,579,545 Hz, the clock of the band-limited synthesis.
// Between calls a driver halted with interrupts on is woken by each VSYNC in its interrupt mode.
// Thread affinity: one thread at a time; takes no lock.
class DriverMachine : public MusicMachine, protected z80::Z80Bus {
  public:
    static constexpr std::int64_t CPU_HZ = chips::BandLimitedSynth::CLOCK_HZ;
    static constexpr std::int64_t CALL_LIMIT_CLOCKS = 2 * CPU_HZ;

    using MusicMachine::calculate;
    void calculate(std::span<std::int16_t> left, std::span<std::int16_t> right) override;
    bool stopped() const override { return state_.stopped != 0; }

  protected:
    // `bassHz` and `level`: the synthesis's high-pass corner and output level (see BandLimitedSynth).
    DriverMachine(const DriverCalls& calls, std::int32_t sampleRate, int bassHz = 0,
                  std::int32_t level = chips::GAIN_UNITY);

    // Restarts the CPU, the synthesis and the loop on `song` and starts the init call (the chips and memory
    // are the caller's to reset first).
    void startSong(std::int32_t song);
    // Runs every chip up to `clock`, reporting to the synthesis.
    virtual void runChips(std::int64_t clock) = 0;
    // Writes a byte of the call's return address to RAM at `address`.
    virtual void pokeStack(std::uint16_t address, std::uint8_t value) = 0;

    z80::Z80 cpu_;
    chips::BandLimitedSynth synth_;  // the centre: everything that sounds on both sides
    chips::StereoSides sides_;       // what sounds on one side only (unused by machines whose chips do not pan)
    MachineState state_{};

  private:
    void startCall(std::uint16_t address, std::uint8_t a);
    void runUntil(std::int64_t clock);
    void beginFrame();
    std::int64_t frameClock(std::int64_t frame) const;

    DriverCalls calls_;
};

// The open() and opener() of a driver machine `Machine` made from a `Header` that Header::read(file, why) takes from
// its file, the file and the rate. `Machine` names the sentence for a rate outside LOWEST_SAMPLE_RATE..
// HIGHEST_SAMPLE_RATE in its RATE_REFUSAL.
template <typename Machine, typename Header>
class DriverMachineOpening {
  public:
    static constexpr std::int32_t LOWEST_SAMPLE_RATE = 1000;
    static constexpr std::int32_t HIGHEST_SAMPLE_RATE = 768000;

    // A machine on a copy of `file`, or null with the reason in `why` when it cannot play it (Header::read's, or
    // the rate's). Throws std::bad_alloc when memory runs out.
    static std::unique_ptr<Machine> open(std::span<const std::uint8_t> file, std::int32_t sampleRate,
                                         std::string& why) {
        if (sampleRate < LOWEST_SAMPLE_RATE || sampleRate > HIGHEST_SAMPLE_RATE) {
            why = Machine::RATE_REFUSAL;
            return nullptr;
        }
        const std::optional<Header> header = Header::read(file, why);
        if (!header) {
            return nullptr;
        }
        return std::make_unique<Machine>(*header, file, sampleRate);
    }
    // The same as a MusicMachineOpener.
    static std::unique_ptr<MusicMachine> opener(std::span<const std::uint8_t> file, std::int32_t sampleRate) {
        std::string why;
        return open(file, sampleRate, why);
    }
};

// The first part of every saved machine state: what it is, how long, and which file saved it.
struct StateHeader {
    std::uint32_t magic = 0;
    std::uint32_t size = 0;
    std::uint64_t fingerprint = 0;
};

// FNV-1a of a file's bytes: a state saved on one file is refused by a machine on another.
std::uint64_t fingerprintOf(std::span<const std::uint8_t> file);

template <typename T>
void putRecord(std::span<std::uint8_t> to, std::size_t at, const T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(to.data() + at, &record, sizeof(T));
}

// Copies the record at `at` when `from` covers it whole.
template <typename T>
void takeRecord(std::span<const std::uint8_t> from, std::size_t at, T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (from.size() >= at + sizeof(T)) {
        std::memcpy(&record, from.data() + at, sizeof(T));
    }
}

// Whether `source` begins with the header of a state of `size` bytes saved under `magic` on `fingerprint`.
bool stateMatches(std::span<const std::uint8_t> source, std::uint32_t magic, std::size_t size,
                  std::uint64_t fingerprint);

// A saved state made of the header and then a machine's records one after another, in the order a walk of the
// machine gives them to its visitor: walk(visit) calls visit(record) for each record (a trivially copyable value,
// or the StereoSides, kept as their state record). One walk gives the size, the save and the load alike.
// A record of bytes that live elsewhere (a chip's memory), saved as they are.
struct StateBytes {
    std::span<std::uint8_t> bytes;
};

class StateSize {
  public:
    template <typename T>
    void operator()(const T&) {
        size += sizeof(T);
    }
    void operator()(const chips::StereoSides&) { size += sizeof(chips::StereoSidesState); }
    void operator()(const StateBytes& memory) { size += memory.bytes.size(); }
    std::size_t size = sizeof(StateHeader);
};

class StateWriter {
  public:
    explicit StateWriter(std::span<std::uint8_t> to) : to_(to) {}
    template <typename T>
    void operator()(const T& record) {
        putRecord(to_, at_, record);
        at_ += sizeof(T);
    }
    void operator()(const chips::StereoSides& sides) { (*this)(sides.state()); }
    void operator()(const StateBytes& memory) {
        std::memcpy(to_.data() + at_, memory.bytes.data(), memory.bytes.size());
        at_ += memory.bytes.size();
    }

  private:
    std::span<std::uint8_t> to_;
    std::size_t at_ = sizeof(StateHeader);
};

// Takes each record that the source covers whole.
class StateReader {
  public:
    explicit StateReader(std::span<const std::uint8_t> from) : from_(from) {}
    template <typename T>
    void operator()(T& record) {
        takeRecord(from_, at_, record);
        at_ += sizeof(T);
    }
    void operator()(chips::StereoSides& sides) {
        chips::StereoSidesState state = sides.state();
        (*this)(state);
        sides.setState(state);
    }
    void operator()(const StateBytes& memory) {
        if (at_ + memory.bytes.size() <= from_.size()) {
            std::memcpy(memory.bytes.data(), from_.data() + at_, memory.bytes.size());
        }
        at_ += memory.bytes.size();
    }

  private:
    std::span<const std::uint8_t> from_;
    std::size_t at_ = sizeof(StateHeader);
};

template <typename Walk>
std::size_t stateSizeOf(Walk&& walk) {
    StateSize size;
    walk(size);
    return size.size;
}

// Writes the header and every record when `destination` holds them all; else writes nothing.
template <typename Walk>
void saveRecords(std::span<std::uint8_t> destination, std::uint32_t magic, std::uint64_t fingerprint, Walk&& walk) {
    const std::size_t size = stateSizeOf(walk);
    if (destination.size() < size) {
        return;
    }
    putRecord(destination, 0,
              StateHeader{.magic = magic, .size = static_cast<std::uint32_t>(size), .fingerprint = fingerprint});
    StateWriter writer(destination);
    walk(writer);
}

// Takes every record that `source` covers whole, when it begins with the header of a state this walk saved under
// `magic` on `fingerprint`; gives whether it did.
template <typename Walk>
bool loadRecords(std::span<const std::uint8_t> source, std::uint32_t magic, std::uint64_t fingerprint, Walk&& walk) {
    if (!stateMatches(source, magic, stateSizeOf(walk), fingerprint)) {
        return false;
    }
    StateReader reader(source);
    walk(reader);
    return true;
}

}  // namespace orv::machines::driver
