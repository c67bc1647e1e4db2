#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "machines/driver/MusicMachine.hpp"

struct Music_Emu;

namespace orv::machines::msx {

// The MSX machine of game-music-emu's KSS emulation: the Z80, the PSG and the SCC. It has no FM sound: a file
// flagged for MSX-MUSIC or MSX-AUDIO plays its PSG and SCC parts, and its first reset logs that FM is not
// emulated. It cannot save its state (stateSize() is 0), so a player seeks it by emulating forward.
// libgme's own silence cut-off and playback limit are off: stopped() reports only an emulation that cannot go on.
// Thread affinity: one thread at a time; takes no lock.
class GmeKssMachine final : public driver::MusicMachine {
  public:
    // The lowest rate libgme's band-limited synthesis of the MSX clock (3.58 MHz) works at.
    static constexpr std::int32_t LOWEST_SAMPLE_RATE = 1000;

    // A machine on a copy of `file`, or null when libgme cannot read it as a KSS file or the rate is below
    // LOWEST_SAMPLE_RATE. Throws std::bad_alloc when memory runs out.
    static std::unique_ptr<driver::MusicMachine> open(std::span<const std::uint8_t> file, std::int32_t sampleRate);

    struct EmuDeleter {
        void operator()(Music_Emu* emu) const;
    };
    using EmuHandle = std::unique_ptr<Music_Emu, EmuDeleter>;

    // Use open(); `emu` is loaded from `file`.
    GmeKssMachine(EmuHandle emu, std::vector<std::uint8_t> file);

    void reset(std::int32_t song) override;
    using driver::MusicMachine::calculate;
    void calculate(std::span<std::int16_t> left, std::span<std::int16_t> right) override;
    bool stopped() const override;
    std::int32_t stateSize() const override { return 0; }
    void saveState(std::span<std::uint8_t> destination) override;
    void loadState(std::span<const std::uint8_t> source) override;

  private:
    EmuHandle emu_;
    std::vector<std::uint8_t> file_;    // the bytes libgme was loaded from
    std::vector<std::int16_t> stereo_;  // libgme's interleaved output of one chunk
    bool started_ = false;              // a reset succeeded
    bool failed_ = false;               // libgme refused a start or a chunk: silence until the next reset
    bool fmReported_ = false;
};

}  // namespace orv::machines::msx
