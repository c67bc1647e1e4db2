// Design note. Header (little-endian): 0x00 "KSCC" or "KSSX", 0x04 load address, 0x06 load size, 0x08 init
// address, 0x0A play address, 0x0C first bank number, 0x0D bank count (bits 0-6) and the 8 KiB mapper (bit 7),
// 0x0E the size of the KSSX extra header (0 or 16), 0x0F device flags: bit 0 MSX-MUSIC, bit 1 Sega's chip,
// bit 2 RAM mode, bits 3-4 MSX-AUDIO and friends, bit 6 (KSSX) 50 Hz. The KSSX extra header: 0x10 the size of
// the data, 0x18 and 0x1A the first and last song, 0x1C to 0x1F the volumes of the PSG, the SCC, MSX-MUSIC and
// MSX-AUDIO (signed; the output is the chip's times 2^(volume / 16)). Then the initial data, then the banks.
// Power-on RAM: the BIOS area $0000-$3FFF holds RET everywhere, so a driver's call into the BIOS returns, and
// the two BIOS entries music drivers call, WRTPSG ($0093: register A := E) and RDPSG ($0096: A := register A).
#include "machines/msx/KssMapper.hpp"

#include <algorithm>
#include <cstring>

namespace orv::machines::msx {

namespace {

constexpr std::size_t HEADER_SIZE = 16;
constexpr std::size_t KSSX_VOLUMES = 0x1C;  // in the extra header: the four chips' volumes
constexpr std::uint8_t SEGA_CHIP = 0x02;
constexpr std::uint8_t RAM_MODE = 0x04;
constexpr std::uint8_t PAL = 0x40;
constexpr std::uint16_t BANK_WINDOW = 0x8000;
constexpr std::uint16_t BANK_WINDOW_END = 0xC000;
constexpr std::uint16_t SELECT_LOW_BANK = 0x9000;
constexpr std::uint16_t SELECT_HIGH_BANK = 0xB000;
constexpr std::size_t WRTPSG_ENTRY = 0x0093;  // RDPSG's follows at $0096

// What a page showing a bank number the file does not have reads.
const std::array<std::uint8_t, KssMapper::RAM_BANK_SIZE> EMPTY_BANK = [] {
    std::array<std::uint8_t, KssMapper::RAM_BANK_SIZE> bank{};
    bank.fill(0xFF);
    return bank;
}();

std::uint16_t le16(std::span<const std::uint8_t> file, std::size_t at) {
    return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
}

}  // namespace

std::optional<KssHeader> KssHeader::read(std::span<const std::uint8_t> file, std::string& why) {
    if (file.size() < HEADER_SIZE) {
        why = "The MSX music file's header is cut short";
        return std::nullopt;
    }
    const bool kscc = std::memcmp(file.data(), "KSCC", 4) == 0;
    const bool kssx = std::memcmp(file.data(), "KSSX", 4) == 0;
    if (!kscc && !kssx) {
        why = "Not an MSX music file";
        return std::nullopt;
    }
    KssHeader h;
    h.loadAddress = le16(file, 0x04);
    h.loadSize = le16(file, 0x06);
    h.initAddress = le16(file, 0x08);
    h.playAddress = le16(file, 0x0A);
    h.firstBank = file[0x0C];
    h.bankCount = file[0x0D] & 0x7F;
    h.eightKiBBanks = (file[0x0D] & 0x80) != 0;
    h.deviceFlags = file[0x0F];
    h.dataOffset = HEADER_SIZE + (kssx ? file[0x0E] : 0);
    h.ramMode = (h.deviceFlags & RAM_MODE) != 0;
    h.vsyncHz = kssx && (h.deviceFlags & PAL) != 0 ? 50 : 60;
    if (kssx && h.dataOffset >= KSSX_VOLUMES + h.volumes.size() && file.size() >= KSSX_VOLUMES + h.volumes.size()) {
        for (std::size_t chip = 0; chip < h.volumes.size(); ++chip) {
            h.volumes[chip] = static_cast<std::int8_t>(file[KSSX_VOLUMES + chip]);
        }
    }
    if ((h.deviceFlags & SEGA_CHIP) != 0) {
        why = "A KSS file for Sega's sound chip, not the MSX's";
        return std::nullopt;
    }
    if (file.size() < h.dataOffset) {
        why = "The MSX music file's header is cut short";
        return std::nullopt;
    }
    if (h.loadAddress + h.loadSize > 0x10000) {
        why = "The MSX music file loads past the end of the MSX's memory";
        return std::nullopt;
    }
    if (file.size() - h.dataOffset < h.loadSize) {
        why = "The MSX music file is cut short";
        return std::nullopt;
    }
    if (h.firstBank + h.bankCount > 256) {
        why = "The MSX music file numbers its banks past 255";
        return std::nullopt;
    }
    const bool inData = h.initAddress >= h.loadAddress && h.initAddress - h.loadAddress < h.loadSize;
    const bool inBanks = h.bankCount > 0 && h.initAddress >= BANK_WINDOW && h.initAddress < BANK_WINDOW_END;
    if (!inData && !inBanks) {
        why = "The MSX music file starts its music where it has no code";
        return std::nullopt;
    }
    return h;
}

KssMapper::KssMapper(const KssHeader& header, std::span<const std::uint8_t> file) : header_(header) {
    const auto data = file.subspan(header.dataOffset);
    initialData_.assign(data.begin(), data.begin() + header.loadSize);
    // A bank cut short by the end of the file is padded with the empty bank's bytes.
    const std::size_t bankSize = header.eightKiBBanks ? RAM_BANK_SIZE : 2 * RAM_BANK_SIZE;
    banks_.assign(header.bankCount * bankSize, 0xFF);
    const auto bankData = data.subspan(header.loadSize);
    std::copy_n(bankData.begin(), std::min(bankData.size(), banks_.size()), banks_.begin());
    checkPageMap();
}

void KssMapper::showPage(std::size_t page, std::int32_t shows) {
    map_.page[page] = shows;
    const bool inBankWindow = page * RAM_BANK_SIZE >= BANK_WINDOW && page * RAM_BANK_SIZE < BANK_WINDOW_END;
    writePages_[page] =
        !inBankWindow && (shows == KssPageMap::RAM || header_.ramMode) ? ram_.data() + page * RAM_BANK_SIZE : nullptr;
    readPages_[page] = shows == KssPageMap::RAM     ? ram_.data() + page * RAM_BANK_SIZE
                       : shows == KssPageMap::EMPTY ? EMPTY_BANK.data()
                                                    : banks_.data() + static_cast<std::size_t>(shows) * RAM_BANK_SIZE;
}

void KssMapper::reset() {
    std::fill(ram_.begin(), ram_.end(), std::uint8_t{0});
    std::fill(ram_.begin(), ram_.begin() + 0x4000, std::uint8_t{0xC9});
    // The BIOS's jump table: JP to each routine, placed at the top of the BIOS area.
    constexpr std::array<std::uint8_t, 6> BIOS_JUMPS{0xC3, 0x00, 0x3F, 0xC3, 0x10, 0x3F};
    std::copy(BIOS_JUMPS.begin(), BIOS_JUMPS.end(), ram_.begin() + WRTPSG_ENTRY);
    // WRTPSG: OUT ($A0),A / PUSH AF / LD A,E / OUT ($A1),A / POP AF / RET.
    constexpr std::array<std::uint8_t, 8> WRTPSG{0xD3, 0xA0, 0xF5, 0x7B, 0xD3, 0xA1, 0xF1, 0xC9};
    std::copy(WRTPSG.begin(), WRTPSG.end(), ram_.begin() + 0x3F00);
    // RDPSG: OUT ($A0),A / IN A,($A2) / RET.
    constexpr std::array<std::uint8_t, 5> RDPSG{0xD3, 0xA0, 0xDB, 0xA2, 0xC9};
    std::copy(RDPSG.begin(), RDPSG.end(), ram_.begin() + 0x3F10);
    std::copy(initialData_.begin(), initialData_.end(), ram_.begin() + header_.loadAddress);
    map_ = KssPageMap{};
    checkPageMap();
}

std::int32_t KssMapper::bankIndex(std::uint8_t number, int half) const {
    if (number < header_.firstBank || number - header_.firstBank >= header_.bankCount) {
        return KssPageMap::EMPTY;
    }
    const int bank = number - header_.firstBank;
    return header_.eightKiBBanks ? bank : 2 * bank + half;
}

void KssMapper::checkPageMap() {
    const auto units = static_cast<std::int32_t>(banks_.size() / RAM_BANK_SIZE);
    for (std::size_t page = 0; page < map_.page.size(); ++page) {
        const std::int32_t shows = map_.page[page];
        showPage(page, shows != KssPageMap::RAM && (shows < 0 || shows >= units) ? KssPageMap::EMPTY : shows);
    }
}

void KssMapper::selectSixteenKiBBank(std::uint8_t number) {
    if (!header_.eightKiBBanks) {
        showPage(4, bankIndex(number, 0));
        showPage(5, bankIndex(number, 1));
    }
}

void KssMapper::write(std::uint16_t address, std::uint8_t value) {
    if (header_.eightKiBBanks && (address == SELECT_LOW_BANK || address == SELECT_HIGH_BANK)) {
        showPage(address == SELECT_LOW_BANK ? 4 : 5, bankIndex(value, 0));
        return;
    }
    if (map_.page[address >> 13] == KssPageMap::RAM || header_.ramMode) {
        ram_[address] = value;
    }
}

}  // namespace orv::machines::msx
