#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace orv::machines::msx {

// What a KSS file's header says ("KSCC" and "KSSX"), checked against the file.
struct KssHeader {
    std::uint16_t loadAddress = 0;
    std::uint16_t loadSize = 0;
    std::uint16_t initAddress = 0;
    std::uint16_t playAddress = 0;
    std::uint8_t firstBank = 0;
    std::uint8_t bankCount = 0;  // extra banks after the initial data
    bool eightKiBBanks = false;  // the KSS 8 KiB mapper; else 16 KiB banks
    std::uint8_t deviceFlags = 0;
    std::size_t dataOffset = 0;  // where the initial data begins in the file
    std::int32_t vsyncHz = 60;
    bool ramMode = false;  // the bank window's initial data stays writable RAM
    // KSSX: how loud the file wants each chip, in steps of 1/16 of a doubling (signed; 0 as made, 16 twice, -16
    // half as loud): the PSG, the SCC, the MSX-MUSIC chip, the MSX-AUDIO chip. Zero without the extra header.
    std::array<std::int8_t, 4> volumes{};
    enum Volume : std::size_t { PSG_VOLUME, SCC_VOLUME, MSX_MUSIC_VOLUME, MSX_AUDIO_VOLUME };

    // The header of `file`, or the sentence saying why the file cannot play on an MSX: too short, not a KSS
    // file, made for Sega's chip, initial data past 64 KiB or past the file, bank numbers past 255, or an init
    // address where neither the initial data nor the banks are.
    static std::optional<KssHeader> read(std::span<const std::uint8_t> file, std::string& why);
};

// The mapper's part of a saved state: which bank each 8 KiB page of the Z80's address space shows.
struct KssPageMap {
    static constexpr std::int32_t RAM = -1;    // the page shows RAM
    static constexpr std::int32_t EMPTY = -2;  // a bank number the file does not have: reads 0xFF
    std::array<std::int32_t, 8> page{RAM, RAM, RAM, RAM, RAM, RAM, RAM, RAM};  // else an 8 KiB bank index
    bool operator==(const KssPageMap&) const = default;
};
static_assert(std::is_trivially_copyable_v<KssPageMap>);

// The KSS memory: 64 KiB of RAM and the file's banks in the window $8000-$BFFF, switched by a write of the bank
// number to port $FE (16 KiB banks) or to $9000 and $B000 (8 KiB banks for $8000 and $A000). A number outside
// the file's banks shows the empty bank. ROM banks ignore writes; in RAM mode a write goes to the RAM below.
// Thread affinity: one thread at a time; takes no lock.
class KssMapper {
  public:
    static constexpr std::size_t RAM_BANK_SIZE = 0x2000;
    static constexpr std::size_t RAM_BANKS = 8;

    KssMapper(const KssHeader& header, std::span<const std::uint8_t> file);
    // The read pages point into the mapper itself.
    KssMapper(const KssMapper&) = delete;
    KssMapper& operator=(const KssMapper&) = delete;

    // RAM as at power-on with the initial data loaded, every page showing RAM.
    void reset();
    std::uint8_t read(std::uint16_t address) const { return readPages_[address >> 13][address & 0x1FFF]; }
    // What each 8 KiB page reads from, kept current with the page map (for the CPU's direct reads).
    const std::uint8_t* const* readPages() const { return readPages_.data(); }
    // A CPU write: a bank register when it is one, RAM when the page shows RAM (or in RAM mode).
    void write(std::uint16_t address, std::uint8_t value);
    // The pages outside the bank window $8000-$BFFF whose writes go to RAM, each pointing at its RAM; null for
    // the bank window (bank registers, and the machine's sound chips, live there) and for a page that ignores
    // writes. Kept current like the read pages, for the CPU's direct writes.
    std::uint8_t* const* writePages() { return writePages_.data(); }
    // A write to port $FE.
    void selectSixteenKiBBank(std::uint8_t number);

    // The page map itself, for saving and restoring; after changing it call checkPageMap().
    KssPageMap& pageMap() { return map_; }
    // Turns every page index the file has no bank for into the empty bank and points the read pages at what the
    // map shows (after a restore).
    void checkPageMap();
    std::span<std::uint8_t> ram() { return ram_; }

  private:
    // The 8 KiB bank index of bank `number`'s half `half` (0 or 1 for 16 KiB banks), or EMPTY.
    std::int32_t bankIndex(std::uint8_t number, int half) const;
    void showPage(std::size_t page, std::int32_t shows);

    KssHeader header_;
    std::vector<std::uint8_t> initialData_;
    std::vector<std::uint8_t> banks_;  // the file's banks in 8 KiB units, padded with 0xFF
    std::array<std::uint8_t, 0x10000> ram_{};
    KssPageMap map_{};
    std::array<const std::uint8_t*, 8> readPages_{};
    std::array<std::uint8_t*, 8> writePages_{};
};

}  // namespace orv::machines::msx
