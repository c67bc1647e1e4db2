#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "machines/chips/Opll.hpp"
#include "machines/chips/Sn76489.hpp"
#include "machines/driver/DriverMachine.hpp"

namespace orv::machines::sega {

enum class SegaSystem : std::uint8_t { MASTER_SYSTEM = 0, GAME_GEAR = 1, COLECOVISION = 2 };

// What an SGC file's header says, checked against the file.
struct SgcHeader {
    static constexpr std::size_t SIZE = 0xA0;
    bool pal = false;  // a 50 Hz machine
    std::uint16_t loadAddress = 0;
    std::uint16_t initAddress = 0;
    std::uint16_t playAddress = 0;
    std::uint16_t stackPointer = 0;
    std::array<std::uint16_t, 7> restartVectors{};  // where RST $08 .. RST $38 jump (0: nowhere)
    std::array<std::uint8_t, 4> mapper{};           // the first values of $FFFC..$FFFF
    std::uint8_t firstSong = 0;
    std::uint8_t songCount = 0;
    SegaSystem system = SegaSystem::MASTER_SYSTEM;
    std::string title;
    std::string author;
    std::string copyright;

    // The header of `file`, or the sentence saying why it cannot play: too short, not an SGC file, no songs, a
    // system byte past ColecoVision, or data that does not fit the machine's memory.
    static std::optional<SgcHeader> read(std::span<const std::uint8_t> file, std::string& why);
};

// The memory's part of a saved state: the mapper's registers and the FM unit's control byte.
struct SegaMemoryState {
    std::array<std::uint8_t, 4> mapper{};  // $FFFC (bit 3: cartridge RAM at $8000) and the banks of the three slots
    std::uint8_t fmControl = 0xFF;         // the last write to port $F2 (0xFF: none yet, both chips sound)
    std::array<std::uint8_t, 3> reserved{};
    bool operator==(const SegaMemoryState&) const = default;
};
static_assert(std::is_trivially_copyable_v<SegaMemoryState>);

// Our Master System, Game Gear and ColecoVision for SGC files, on the same Z80 and synthesis as the MSX. Master
// System and Game Gear: the file's data is a ROM image from its load address, in 16 KiB banks shown by the Sega
// mapper ($FFFD, $FFFE, $FFFF choose the banks of $0400-$3FFF, $4000-$7FFF and $8000-$BFFF; bit 3 of $FFFC
// puts 16 KiB of cartridge RAM at $8000), 8 KiB of RAM at $C000 mirrored at $E000, the SN76489 on ports
// $40-$7F, the Game Gear's stereo byte on port $06 (panning the PSG's channels), and on the Master System the
// YM2413 on ports $F0 (address) and $F1 (data) with port $F2 choosing the sound (bit 0: FM on; 1 alone: the PSG
// off); the video chip is not there, but its status port reads as a frame just begun, so drivers that wait for it
// go on. ColecoVision: the data in a flat 64 KiB space, 1 KiB of RAM mirrored over $6000-$7FFF, the SN76489 on
// ports $E0-$FF; its BIOS is not there, so drivers that call it do not play. The driver is called as DriverMachine
// tells, with the header's stack and restart vectors, at 60 Hz (50 Hz for a PAL file). The sound has the MSX's low
// end (the synthesis's high-pass near 60 Hz) and the SN76489's full output level (level::FULL, see OutputLevel.hpp),
// also where the Master System's FM unit plays: a file does not tell whether it uses it. The state is saved whole.
// Thread affinity: one thread at a time; takes no lock.
class SegaMusicMachine final : public driver::DriverMachine,
                               public driver::DriverMachineOpening<SegaMusicMachine, SgcHeader> {
  public:
    static constexpr const char* RATE_REFUSAL = "The Sega machine cannot play at this sample rate";

    SegaMusicMachine(const SgcHeader& header, std::span<const std::uint8_t> file, std::int32_t sampleRate);

    void reset(std::int32_t song) override;
    // A fixed header, the synthesis, the machine, the CPU, the SN76489, the YM2413, the mapper and all RAM.
    std::int32_t stateSize() const override;
    void saveState(std::span<std::uint8_t> destination) override;
    void loadState(std::span<const std::uint8_t> source) override;

  private:
    std::uint8_t read(std::uint16_t address) override;
    void write(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;
    void runChips(std::int64_t clock) override;
    void pokeStack(std::uint16_t address, std::uint8_t value) override { write(address, value); }

    std::uint8_t romByte(std::size_t bank, std::uint16_t offset) const;
    // Gives each record of the saved state to `visit` in its order (see driver::saveRecords).
    template <typename Visit>
    void walkState(Visit& visit);

    SgcHeader header_;
    std::uint64_t fingerprint_;
    std::vector<std::uint8_t> rom_;  // Sega: 16 KiB banks; ColecoVision: the 64 KiB space as loaded
    std::size_t banks_ = 1;
    chips::Sn76489 psg_;
    chips::Opll opll_;
    SegaMemoryState memory_{};
    std::array<std::uint8_t, 0x2000> ram_{};
    std::array<std::uint8_t, 0x4000> cartridgeRam_{};
    std::size_t stateSize_ = 0;
};

}  // namespace orv::machines::sega
