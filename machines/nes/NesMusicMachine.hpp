#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/driver/DriverMachine.hpp"
#include "machines/driver/MusicMachine.hpp"
#include "machines/nes/Apu.hpp"
#include "machines/nes/Fds.hpp"
#include "machines/nes/Mmc5.hpp"
#include "machines/nes/Mos6502.hpp"
#include "machines/nes/N163.hpp"
#include "machines/nes/NesTime.hpp"
#include "machines/nes/NsfFile.hpp"
#include "machines/nes/Sunsoft5B.hpp"
#include "machines/nes/Vrc6.hpp"
#include "machines/nes/Vrc7.hpp"

namespace orv::machines::nes {

// Why a song stopped or could not start, when the file is at fault.
enum class NesFailure : std::uint8_t { NONE, ADDRESS_IN_IO, ENDLESS_INIT, MISSING_BANK, JAMMED };

// The machine's own part of a saved state: time, the play calls and the banks.
struct NesMachineState {
    std::int64_t cycle = 0;                // CPU cycles since the song started (the init call takes none)
    std::int64_t frame = 0;                // play periods begun since the song started
    std::array<std::uint8_t, 10> banks{};  // the 4 KiB banks shown at $6000..$FFFF
    std::uint8_t inCall = 0;
    std::uint8_t stopped = 0;
    NesFailure failure = NesFailure::NONE;
    std::uint8_t song = 0;
    std::uint8_t started = 0;
    std::uint8_t reserved = 0;
    std::int64_t dmcFetch = INT64_MAX;  // the DMC's next sample fetch (Apu::nextDmcFetch) the CPU has not yet paid
    bool operator==(const NesMachineState&) const = default;
};
static_assert(std::is_trivially_copyable_v<NesMachineState>);

// Our Famicom for NSF and NSFE files: the 2A03 (its 6502 core and APU), 2 KiB of RAM, 8 KiB at $6000 (on the Famicom
// Disk System, RAM all the way from $6000 to $FFFF, loaded bank by bank), the cartridge's 4 KiB banks switched at
// $5FF8-$5FFF ($5FF6-$5FF7 for the Disk System's $6000-$7FFF), and the file's expansion chips. A track's start runs
// the file's init routine with the song in A and the region in X (0 NTSC, 1 PAL) in no time; the play routine is then
// called at the header's rate from cycle 0 on, one call at a time: a call that runs past its period delays the next
// to the first period after it returns, and a play routine that never returns (a program that keeps its own time)
// runs on. A call returns to us through a trap address that its RTS reaches. The song stops when the CPU jams; a
// track whose init does not return within two seconds, whose file asks for a bank it does not hold, or whose routines
// lie in I/O space fails, saying why (failure()). Each sample fetch of the DMC stalls the CPU for 4 cycles. The state
// is saved whole.
// Thread affinity: one thread at a time; takes no lock.
class NesMusicMachine final : public driver::MusicMachine,
                              public driver::DriverMachineOpening<NesMusicMachine, NsfFile>,
                              private DmcMemory {
  public:
    static constexpr const char* RATE_REFUSAL = "The NES machine cannot play at this sample rate";
    static constexpr std::int64_t INIT_LIMIT_SECONDS = 2;
    // The machine's output gain: synthesis units of the APU mixer's full scale (its 1.0, every channel at its
    // loudest). Chosen so that an APU square plays at the level game-music-emu gives it, so that a file here sounds
    // as loud as the NSF files that game-music-emu plays; every expansion chip's level follows from it.
    static constexpr std::int32_t APU_FULL_SCALE = 68950;
    // The machine's output level (chips/OutputLevel.hpp) for a file of `chips` (NsfChips bits): the lowest that its
    // chips ask for. The APU, the MMC5 and the FDS take level::NES_APU, at which the APU's real music plays about as
    // loud as on game-music-emu in a file that names no chip; the VRC7 level::NES_VRC7, which its real FM songs need;
    // the VRC6, the Namco 163 and the 5B, of which no real music was at hand, the level at which the made-up song of
    // every channel at full volume (MixHeights, their heights and the APU's summed) stays 0.3 dB under the limiter's
    // knee. The balance between the chips stays as Famicoms measure it at every level.
    static std::int32_t outputLevel(std::uint8_t chips);

    NesMusicMachine(const NsfFile& file, std::span<const std::uint8_t> bytes, std::int32_t sampleRate);

    void reset(std::int32_t track) override;
    using MusicMachine::calculate;
    void calculate(std::span<std::int16_t> left, std::span<std::int16_t> right) override;
    bool stopped() const override { return state_.stopped != 0; }
    // No chip of the Famicom's pans.
    bool pans() const override { return false; }
    std::string failure() const override;
    std::int32_t stateSize() const override;
    void saveState(std::span<std::uint8_t> destination) override;
    void loadState(std::span<const std::uint8_t> source) override;

  private:
    friend class Mos6502<NesMusicMachine>;

    // The CPU's reads that its pages do not take, and the DMC's sample fetches.
    std::uint8_t read(std::uint16_t address) override;
    // The machine's own writes (the registers it sets before the init call): memory, else writeOutsideRam.
    void write(std::uint16_t address, std::uint8_t value) {
        if (!writeMemory(address, value)) {
            writeOutsideRam(address, value);
        }
    }
    // RAM and the cartridge's memory that no chip watches: true when `address` is there (written), false for
    // writeOutsideRam.
    bool writeMemory(std::uint16_t address, std::uint8_t value) {
        if (address < 0x2000) {
            writeRam(address, value);
            return true;
        }
        if (std::uint8_t* page = writePages_[address >> 12]; page != nullptr) {
            page[address & 0xFFF] = value;
            return true;
        }
        return false;
    }
    // The console's RAM at $0000-$1FFF, which the CPU reads straight from cpuRam() (the 2 KiB at $0000).
    void writeRam(std::uint16_t address, std::uint8_t value) {
        const std::size_t at = address & 0x7FF;
        ram_[at] = value;
        ram_[at | 0x800] = value;
    }
    const std::uint8_t* cpuRam() const { return ram_.data(); }
    const Mos6502ReadPages& cpuReadPages() const { return readPages_; }
    // The registers, the banks, the chips and the cartridge's memory.
    void writeOutsideRam(std::uint16_t address, std::uint8_t value);
    // The CPU's run counts on the song's cycle and stops at runEnd_.
    std::int64_t& cpuCycle() { return state_.cycle; }
    std::int64_t& cpuRunEnd() { return runEnd_; }
    DelayCalls* cpuDelayCalls() { return &delayCalls_; }

    bool fds() const { return (file_.chips & NsfChips::FDS) != 0; }
    // The cycle a chip write lands at: the song's start during the init call.
    std::int64_t now() const { return initRunning_ ? 0 : state_.cycle; }
    std::int64_t frameCycle(std::int64_t frame) const;
    void fail(NesFailure failure);
    void selectBank(std::size_t window, std::uint8_t bank);
    // The memory of window `window` (0 for $6000 .. 9 for $F000).
    const std::uint8_t* page(std::size_t window) const;
    void mapPages();
    void startCall(std::uint16_t address);
    // Runs the CPU of the current call until it returns (true), or `limit` cycles pass.
    bool runCall(std::int64_t limit);
    void runUntil(std::int64_t cycle);
    // The DMC's sample fetch at state_.dmcFetch, which the CPU has reached, stalls it.
    void stealDmcCycles();
    bool has(std::uint8_t chip) const { return (file_.chips & chip) != 0; }
    // Runs every chip to `cycle`; those on the synthesis's clock to `clock`, where that cycle's block ends.
    void runChips(std::int64_t cycle, std::int64_t clock);
    template <typename Visit>
    void walkState(Visit& visit);

    NsfFile file_;
    std::uint64_t fingerprint_;
    NesTime time_;
    std::vector<std::uint8_t> image_;  // the program in 4 KiB banks, the first padded to the load address
    std::size_t bankCount_ = 1;
    Mos6502<NesMusicMachine> cpu_;
    Apu apu_;
    Fds fds_;
    Vrc7 vrc7_;
    Mmc5 mmc5_;
    Vrc6 vrc6_;
    N163 n163_;
    Sunsoft5B sunsoft5B_;
    chips::BandLimitedSynth synth_;
    chips::StereoSides sides_;  // unused: nothing pans
    NesMachineState state_{};
    std::array<std::uint8_t, 0x1000> ram_{};        // the 2 KiB twice, so that one page of reads covers $0000-$0FFF
    std::array<std::uint8_t, 0xA000> cartridge_{};  // $6000-$FFFF: the RAM at $6000, or the Disk System's whole RAM
    Mos6502ReadPages readPages_;
    // The 4 KiB pages of the cartridge's memory whose writes nothing else sees (null: writeOutsideRam).
    std::array<std::uint8_t*, 16> writePages_{};
    DelayCalls delayCalls_;
    bool initRunning_ = false;
    // The cycle the CPU's run of instructions stops at (runCall), which the CPU keeps meanwhile; INT64_MIN once an
    // access has gone outside RAM and the read pages, which may have changed what it waits for.
    std::int64_t runEnd_ = INT64_MIN;
    std::size_t stateSize_ = 0;
};

}  // namespace orv::machines::nes
