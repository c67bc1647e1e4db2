#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace orv::machines::driver {

// An emulated MSX machine playing one KSS file: the Z80 running the file's music driver and the sound chips it
// writes to, mixed to two channels of signed 16-bit samples at the rate given when it was opened. The channels
// differ only where a chip pans (a Game Gear's PSG); elsewhere they hold the same samples.
// Thread affinity: one thread at a time; takes no lock.
class MusicMachine {
  public:
    virtual ~MusicMachine() = default;

    // Restarts the machine on `song` (0..255) at the normal CPU speed, every sound chip at its best quality.
    virtual void reset(std::int32_t song) = 0;
    // Emulates on and writes the next left.size() frames: the left channel to `left`, the right to `right` (as
    // long as `left`, or empty when only the left channel is wanted). Before any reset it writes silence.
    virtual void calculate(std::span<std::int16_t> left, std::span<std::int16_t> right) = 0;
    // The same, keeping the left channel alone: what a mono machine gives, or a run whose output is not heard.
    void calculate(std::span<std::int16_t> left) { calculate(left, {}); }
    // False when no chip of the machine pans: the right channel is always the left, and a player may ask for the
    // left alone and give it to both. Fixed for a machine.
    virtual bool pans() const { return true; }
    // Whether the machine found the song stopped (its driver halted, or the emulation cannot go on).
    virtual bool stopped() const = 0;
    // Why the song stopped when the file is at fault (a routine that never returns, data it does not hold), as one
    // English sentence; empty while it plays, or when it stopped as songs do.
    virtual std::string failure() const { return {}; }
    // Bytes of one saved state; fixed for a file. 0 when this machine cannot save its state.
    virtual std::int32_t stateSize() const = 0;
    // Writes the whole machine into `destination` (stateSize() bytes).
    virtual void saveState(std::span<std::uint8_t> destination) = 0;
    // Restores a state that this machine saved; a shorter block restores the parts it covers.
    virtual void loadState(std::span<const std::uint8_t> source) = 0;
};

// Opens a machine on the bytes of a KSS file at `sampleRate` Hz (at least 1), or gives null when the file cannot
// be read. The bytes need not outlive the call. Throws std::bad_alloc when memory runs out.
using MusicMachineOpener =
    std::function<std::unique_ptr<MusicMachine>(std::span<const std::uint8_t> file, std::int32_t sampleRate)>;

}  // namespace orv::machines::driver
