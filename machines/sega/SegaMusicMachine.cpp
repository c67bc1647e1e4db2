// Design note. SGC header: "SGC" 1Ah, version (4), PAL flag (5), load, init, play and stack addresses (8, A, C,
// E), seven restart vectors (12h), the mapper's first values (20h), first song and song count (24h, 25h), sound
// effects (26h, 27h: not played), system (28h), title, author and copyright in 32-byte fields (40h, 60h, 80h),
// data from A0h. A restart vector becomes a JP at its RST address in the image's first page.
#include "machines/sega/SegaMusicMachine.hpp"

#include <algorithm>
#include <cstring>

namespace orv::machines::sega {

namespace {

constexpr std::uint32_t STATE_MAGIC = 0x4B534753;  // "SGSK"
constexpr std::size_t BANK = 0x4000;
constexpr std::size_t MOST_BANKS = 256;
constexpr std::uint8_t MASTER_SYSTEM_INTERRUPT_BYTE = 0xFF;

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::string text(std::span<const std::uint8_t> b, std::size_t at) {
    std::string out;
    for (std::size_t i = at; i < at + 32 && b[i] != 0; ++i) {
        out.push_back(static_cast<char>(b[i]));
    }
    return out;
}

}  // namespace

std::optional<SgcHeader> SgcHeader::read(std::span<const std::uint8_t> file, std::string& why) {
    if (file.size() < SIZE || std::memcmp(file.data(), "SGC\x1A", 4) != 0) {
        why = "Not an SGC file";
        return std::nullopt;
    }
    SgcHeader h;
    h.pal = file[5] == 1;
    h.loadAddress = le16(file, 0x08);
    h.initAddress = le16(file, 0x0A);
    h.playAddress = le16(file, 0x0C);
    h.stackPointer = le16(file, 0x0E);
    for (std::size_t i = 0; i < h.restartVectors.size(); ++i) {
        h.restartVectors[i] = le16(file, 0x12 + 2 * i);
    }
    std::copy_n(file.begin() + 0x20, 4, h.mapper.begin());
    h.firstSong = file[0x24];
    h.songCount = file[0x25];
    if (file[0x28] > 2) {
        why = "An SGC file for a system other than the Master System, Game Gear or ColecoVision";
        return std::nullopt;
    }
    h.system = static_cast<SegaSystem>(file[0x28]);
    h.title = text(file, 0x40);
    h.author = text(file, 0x60);
    h.copyright = text(file, 0x80);
    if (h.songCount == 0) {
        why = "An SGC file with no songs";
        return std::nullopt;
    }
    const std::size_t data = file.size() - SIZE;
    const std::size_t limit = h.system == SegaSystem::COLECOVISION ? 0x10000 : MOST_BANKS * BANK;
    if (data == 0 || h.loadAddress + data > limit) {
        why = "The SGC file's data does not fit the machine's memory";
        return std::nullopt;
    }
    return h;
}

SegaMusicMachine::SegaMusicMachine(const SgcHeader& header, std::span<const std::uint8_t> file, std::int32_t sampleRate)
    : driver::DriverMachine(driver::DriverCalls{.initAddress = header.initAddress,
                                                .playAddress = header.playAddress,
                                                .stackTop = header.stackPointer,
                                                .vsyncHz = header.pal ? 50 : 60,
                                                .interruptByte = MASTER_SYSTEM_INTERRUPT_BYTE},
                            sampleRate, chips::BandLimitedSynth::MSX_BASS_HZ),
      header_(header),
      fingerprint_(driver::fingerprintOf(file)) {
    const std::span<const std::uint8_t> data = file.subspan(SgcHeader::SIZE);
    const std::size_t end = header.loadAddress + data.size();
    const std::size_t size = header.system == SegaSystem::COLECOVISION ? 0x10000 : (end + BANK - 1) / BANK * BANK;
    rom_.assign(size, 0xFF);
    std::copy(data.begin(), data.end(), rom_.begin() + header.loadAddress);
    for (std::size_t i = 0; i < header.restartVectors.size(); ++i) {
        const std::uint16_t target = header.restartVectors[i];
        const std::size_t at = 8 * (i + 1);
        if (target != 0 && header.loadAddress > at + 2) {
            rom_[at] = 0xC3;  // JP target
            rom_[at + 1] = static_cast<std::uint8_t>(target);
            rom_[at + 2] = static_cast<std::uint8_t>(target >> 8);
        }
    }
    banks_ = std::max<std::size_t>(1, rom_.size() / BANK);
    psg_.setSides(&sides_);
    opll_.setGain(chips::Sn76489::YM2413_GAIN);  // the Master System's balance of the two chips
    stateSize_ = driver::stateSizeOf([this](auto& visit) { walkState(visit); });
}

void SegaMusicMachine::reset(std::int32_t song) {
    psg_.reset();
    opll_.reset();
    memory_ = SegaMemoryState{};
    memory_.mapper = header_.mapper;
    ram_.fill(0);
    cartridgeRam_.fill(0);
    startSong(song);
}

void SegaMusicMachine::runChips(std::int64_t clock) {
    psg_.run(clock, synth_);
    if (header_.system == SegaSystem::MASTER_SYSTEM) {
        opll_.run(clock, synth_);
    }
}

std::uint8_t SegaMusicMachine::romByte(std::size_t bank, std::uint16_t offset) const {
    return rom_[(bank % banks_) * BANK + (offset & (BANK - 1))];
}

std::uint8_t SegaMusicMachine::read(std::uint16_t address) {
    if (header_.system == SegaSystem::COLECOVISION) {
        if (address >= 0x6000 && address < 0x8000) {
            return ram_[address & 0x3FF];
        }
        return rom_[address];
    }
    if (address >= 0xC000) {
        return ram_[address & 0x1FFF];
    }
    if (address < 0x0400) {
        return rom_[address];
    }
    const std::size_t slot = address >> 14;
    if (slot == 2 && (memory_.mapper[0] & 0x08) != 0) {
        return cartridgeRam_[address & 0x3FFF];
    }
    return romByte(memory_.mapper[1 + slot], address);
}

void SegaMusicMachine::write(std::uint16_t address, std::uint8_t value) {
    if (header_.system == SegaSystem::COLECOVISION) {
        if (address >= 0x6000 && address < 0x8000) {
            ram_[address & 0x3FF] = value;
        }
        return;
    }
    if (address >= 0xC000) {
        ram_[address & 0x1FFF] = value;
        if (address >= 0xFFFC) {
            memory_.mapper[address - 0xFFFC] = value;
        }
    } else if (address >= 0x8000 && (memory_.mapper[0] & 0x08) != 0) {
        cartridgeRam_[address & 0x3FFF] = value;
    }
}

std::uint8_t SegaMusicMachine::in(std::uint16_t port) {
    const std::uint8_t p = port & 0xFF;
    if (header_.system == SegaSystem::MASTER_SYSTEM && p == 0xF2) {
        return memory_.fmControl == 0xFF ? 0 : memory_.fmControl & 0x07;
    }
    if (header_.system != SegaSystem::COLECOVISION && p >= 0x80 && p < 0xC0 && (p & 1) != 0) {
        return 0x80;  // the video chip's status: a frame has begun, so drivers waiting for it go on
    }
    return 0;
}

void SegaMusicMachine::out(std::uint16_t port, std::uint8_t value) {
    const std::uint8_t p = port & 0xFF;
    const std::int64_t now = state_.clock;
    if (header_.system == SegaSystem::COLECOVISION) {
        if (p >= 0xE0) {
            psg_.run(now, synth_);
            psg_.write(value, now, synth_);
        }
        return;
    }
    if (p >= 0x40 && p < 0x80) {
        psg_.run(now, synth_);
        psg_.write(value, now, synth_);
    } else if (p == 0x06 && header_.system == SegaSystem::GAME_GEAR) {
        psg_.run(now, synth_);
        psg_.writeStereo(value, now, synth_);
    } else if (header_.system == SegaSystem::MASTER_SYSTEM && p == 0xF0) {
        opll_.selectRegister(value);
    } else if (header_.system == SegaSystem::MASTER_SYSTEM && p == 0xF1) {
        opll_.run(now, synth_);
        opll_.writeData(value);
    } else if (header_.system == SegaSystem::MASTER_SYSTEM && p == 0xF2) {
        psg_.run(now, synth_);
        opll_.run(now, synth_);
        memory_.fmControl = value;
        opll_.state().muted = (value & 1) == 0 ? 1 : 0;
        psg_.setMuted((value & 3) == 1, now, synth_);
    }
}

template <typename Visit>
void SegaMusicMachine::walkState(Visit& visit) {
    visit(synth_.state());
    visit(state_);
    visit(cpu_.registers());
    visit(psg_.state());
    visit(opll_.state());
    visit(memory_);
    visit(ram_);
    visit(cartridgeRam_);
    visit(sides_);
}

std::int32_t SegaMusicMachine::stateSize() const {
    return static_cast<std::int32_t>(stateSize_);
}

void SegaMusicMachine::saveState(std::span<std::uint8_t> destination) {
    driver::saveRecords(destination, STATE_MAGIC, fingerprint_, [this](auto& visit) { walkState(visit); });
}

void SegaMusicMachine::loadState(std::span<const std::uint8_t> source) {
    driver::loadRecords(source, STATE_MAGIC, fingerprint_, [this](auto& visit) { walkState(visit); });
}

}  // namespace orv::machines::sega
