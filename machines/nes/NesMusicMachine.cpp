// Design note. Time is counted in CPU cycles from the track's start (NesTime turns them into the synthesis's clock).
// calculate() opens a block of the synthesis, runs the CPU to the cycle that ends it (one instruction at a time, a
// new play period starting a play call whenever none runs), then runs the chips to the same cycle and reads the
// block out. A chip is run up to the current cycle before each write to it, so every change lands at its own time.
// Memory: the CPU reads RAM and the banks through pages; I/O, the bank registers and the chips through the bus.
#include "machines/nes/NesMusicMachine.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "machines/chips/OutputLevel.hpp"
#include "machines/nes/ExpansionLevels.hpp"

namespace orv::machines::nes {

namespace {

constexpr std::uint32_t STATE_MAGIC = 0x4653454E;  // "NESF"
constexpr std::size_t BANK = 0x1000;
constexpr std::size_t MOST_BANKS = 256;
constexpr std::size_t WINDOWS = 10;          // the 4 KiB windows of $6000..$FFFF
constexpr std::size_t FIRST_ROM_WINDOW = 2;  // $8000
constexpr std::uint16_t TRAP = 0x4100;       // a call's return address: I/O space, never run
constexpr std::uint8_t INITIAL_STACK = 0xFD;
// The Famicom's own high-pass, near 37 Hz.
constexpr int FAMICOM_BASS_HZ = 37;
// What the output level leaves between the loudest music and the limiter's knee.
constexpr double SPARE_DB = 0.3;
// The cycles a DMC sample fetch takes from the CPU (3 when it meets a write, which we do not tell apart).
constexpr std::int64_t DMC_STALL = 4;

bool inIoSpace(std::uint16_t address) {
    return address >= 0x2000 && address < 0x6000;
}

}  // namespace

NesMusicMachine::NesMusicMachine(const NsfFile& file, std::span<const std::uint8_t> bytes, std::int32_t sampleRate)
    : file_(file),
      fingerprint_(driver::fingerprintOf(bytes)),
      time_{.pal = file.pal},
      cpu_(*this),
      apu_(*this),
      sunsoft5B_(time_.cpuHz()),
      synth_(sampleRate, FAMICOM_BASS_HZ, outputLevel(file.chips)),
      sides_(sampleRate, FAMICOM_BASS_HZ) {
    // Banked: the data from the load address's place in its bank. Otherwise: from the load address in the
    // cartridge's memory ($8000, or $6000 on the Disk System), its banks shown in order.
    const std::size_t base = fds() ? 0x6000 : 0x8000;
    const std::size_t padding = file.banked ? (file.loadAddress & (BANK - 1)) : file.loadAddress - base;
    const std::size_t size = std::min(padding + file.data.size(), MOST_BANKS * BANK);
    bankCount_ = (size + BANK - 1) / BANK;
    if (!file.banked) {
        // Every window shows a bank of its own: past the data, zeros.
        bankCount_ = std::max(bankCount_, WINDOWS - (fds() ? 0 : FIRST_ROM_WINDOW));
    }
    image_.assign(bankCount_ * BANK, 0);
    std::copy_n(file.data.begin(), size - padding, image_.begin() + static_cast<std::ptrdiff_t>(padding));
    file_.data.clear();
    file_.data.shrink_to_fit();
    apu_.setTime(time_);
    apu_.setScale(APU_FULL_SCALE);
    // Each chip at its level against the APU square (ExpansionLevels): `ratio` times its peak to peak.
    const auto squareTimes = [this](double ratio) {
        return static_cast<std::int32_t>(std::lround(ratio * apu_.pulseLevel(15)));
    };
    fds_.setTime(time_);
    fds_.setScale(squareTimes(ExpansionLevels::FDS));
    if (fds()) {
        synth_.enableLowPassLane(Fds::LOW_PASS_HZ, Fds::LOW_PASS_MATCH_HZ);
    }
    vrc7_.setGain(ExpansionLevels::VRC7_GAIN);
    mmc5_.setTime(time_);
    mmc5_.setScale(squareTimes(ExpansionLevels::MMC5), squareTimes(ExpansionLevels::MMC5_PCM));
    vrc6_.setTime(time_);
    vrc6_.setScale(squareTimes(ExpansionLevels::VRC6) / 15);
    n163_.setTime(time_);
    n163_.setScale(squareTimes(ExpansionLevels::N163) / ExpansionLevels::N163_SQUARE_STEPS);
    sunsoft5B_.setGain(
        static_cast<std::int32_t>(std::lround(chips::GAIN_UNITY * ExpansionLevels::SUNSOFT_5B * apu_.pulseLevel(15) /
                                              chips::Psg::amplitude(ExpansionLevels::SUNSOFT_5B_VOLUME))));
    stateSize_ = driver::stateSizeOf([this](auto& visit) { walkState(visit); });
}

std::int32_t NesMusicMachine::outputLevel(std::uint8_t chips) {
    std::int32_t level = chips::level::NES_APU;
    if ((chips & NsfChips::VRC7) != 0) {
        level = std::min(level, chips::level::NES_VRC7);
    }
    // The chips of no real music at hand: the made-up song's height with theirs beside the APU's.
    const std::array<std::pair<std::uint8_t, double>, 3> heights{{{NsfChips::VRC6, MixHeights::VRC6},
                                                                  {NsfChips::N163, MixHeights::N163},
                                                                  {NsfChips::SUNSOFT_5B, MixHeights::SUNSOFT_5B}}};
    double height = MixHeights::APU;
    for (const auto& [chip, added] : heights) {
        height += (chips & chip) != 0 ? added : 0.0;
    }
    if (height > MixHeights::APU) {
        const double knee = static_cast<double>(chips::LIMIT_KNEE) / 32768;
        level = std::min(level, static_cast<std::int32_t>(
                                    std::lround(chips::GAIN_UNITY * knee / height * std::pow(10.0, -SPARE_DB / 20))));
    }
    return level;
}

std::int64_t NesMusicMachine::frameCycle(std::int64_t frame) const {
    return frame * file_.playMicroseconds * time_.cpuHz() / 1000000;
}

void NesMusicMachine::fail(NesFailure failure) {
    if (state_.failure == NesFailure::NONE) {
        state_.failure = failure;
    }
    state_.stopped = 1;
    state_.inCall = 0;
}

std::string NesMusicMachine::failure() const {
    switch (state_.failure) {
        case NesFailure::NONE:
            return {};
        case NesFailure::ADDRESS_IN_IO:
            return "The NSF file's init or play routine lies in I/O space";
        case NesFailure::ENDLESS_INIT:
            return "The NSF file's init routine does not return";
        case NesFailure::MISSING_BANK:
            return "The NSF file switches to a bank it does not hold";
        case NesFailure::JAMMED:
            return "The NSF file's program halts the CPU";
    }
    return {};
}

const std::uint8_t* NesMusicMachine::page(std::size_t window) const {
    const bool rom = !fds() && window >= FIRST_ROM_WINDOW;
    return rom ? image_.data() + state_.banks[window] * BANK : cartridge_.data() + window * BANK;
}

void NesMusicMachine::mapPages() {
    readPages_.set(0, ram_.data());
    readPages_.set(1, ram_.data());
    for (std::size_t p = 2; p < 6; ++p) {
        readPages_.set(p, nullptr);
    }
    // The MMC5's PCM in read mode takes every read of $8000-$BFFF: those go through the bus.
    const bool pcmReads = has(NsfChips::MMC5) && mmc5_.readMode();
    for (std::size_t w = 0; w < WINDOWS; ++w) {
        const bool watched = pcmReads && w >= FIRST_ROM_WINDOW && w < FIRST_ROM_WINDOW + 4;
        readPages_.set(6 + w, watched ? nullptr : page(w));
    }
    // The RAM at $6000-$7FFF, and the rest of the Disk System's where no chip takes writes (writeOutsideRam).
    writePages_.fill(nullptr);
    const bool chipsWrite = has(NsfChips::VRC6 | NsfChips::VRC7 | NsfChips::N163 | NsfChips::SUNSOFT_5B);
    for (std::size_t w = 0; w < WINDOWS; ++w) {
        if (w < FIRST_ROM_WINDOW || (fds() && !chipsWrite)) {
            writePages_[6 + w] = cartridge_.data() + w * BANK;
        }
    }
}

void NesMusicMachine::selectBank(std::size_t window, std::uint8_t bank) {
    if (bank >= bankCount_) {
        fail(NesFailure::MISSING_BANK);
        return;
    }
    state_.banks[window] = bank;
    if (fds()) {
        // The Disk System's RAM takes a copy of the bank, which the program may then change.
        std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(bank * BANK), BANK,
                    cartridge_.begin() + static_cast<std::ptrdiff_t>(window * BANK));
    } else {
        mapPages();
    }
}

void NesMusicMachine::startCall(std::uint16_t address) {
    Mos6502Registers& r = cpu_.registers();
    const auto back = static_cast<std::uint16_t>(TRAP - 1);
    cpu_.push(static_cast<std::uint8_t>(back >> 8));
    cpu_.push(static_cast<std::uint8_t>(back));
    r.pc = address;
    state_.inCall = 1;
}

bool NesMusicMachine::runCall(std::int64_t limit) {
    Mos6502Registers& r = cpu_.registers();
    while (true) {
        if (r.pc == TRAP) {
            state_.inCall = 0;
            return true;
        }
        if (state_.cycle >= limit || state_.stopped != 0) {
            return false;
        }
        if (state_.cycle >= state_.dmcFetch && !initRunning_) {
            stealDmcCycles();
        }
        if ((r.p & Mos6502Flags::I) == 0 && (apu_.irqPossible() || mmc5_.irq())) {
            apu_.run(now(), synth_);
            if (apu_.irq() || mmc5_.irq()) {
                state_.cycle += cpu_.interrupt();
            }
        }
        // The next instruction, then on while nothing above has to happen before the next: up to the limit or the
        // DMC's fetch, and with the interrupt masked or impossible. Only an access outside RAM and the pages changes
        // those, and it ends the run (runEnd_).
        runEnd_ = std::min(limit, initRunning_ ? INT64_MAX : state_.dmcFetch);
        cpu_.run(TRAP, apu_.irqPossible() || mmc5_.irq());
        if (r.jammed != 0) {
            fail(NesFailure::JAMMED);
        }
    }
}

void NesMusicMachine::stealDmcCycles() {
    apu_.run(state_.dmcFetch + 1, synth_);
    state_.cycle += DMC_STALL;
    state_.dmcFetch = apu_.nextDmcFetch();
}

void NesMusicMachine::reset(std::int32_t track) {
    state_ = NesMachineState{};
    state_.song = file_.songOfTrack(track);
    state_.started = 1;
    synth_.state() = chips::SynthState{};
    sides_.reset();
    apu_.reset();
    fds_.reset();
    vrc7_.reset();
    mmc5_.reset();
    vrc6_.reset();
    n163_.reset();
    sunsoft5B_.reset();
    ram_.fill(0);
    cartridge_.fill(0);
    cpu_.registers() = Mos6502Registers{};
    mapPages();
    if (inIoSpace(file_.initAddress) || inIoSpace(file_.playAddress)) {
        fail(NesFailure::ADDRESS_IN_IO);
        return;
    }
    const std::size_t firstWindow = fds() ? 0 : FIRST_ROM_WINDOW;
    for (std::size_t w = firstWindow; w < WINDOWS && state_.stopped == 0; ++w) {
        std::uint8_t bank = 0;
        if (file_.banked) {
            bank = w < FIRST_ROM_WINDOW ? file_.banks[6 + w] : file_.banks[w - FIRST_ROM_WINDOW];
        } else {
            bank = static_cast<std::uint8_t>(w - firstWindow);
        }
        selectBank(w, bank);
    }
    if (state_.stopped != 0) {
        return;
    }
    // The init call's writes land at cycle 0, in a first block of one sample that nobody hears. The levels they leave
    // (the triangle resting at 15, a DAC the program sets, as $4011 = $40 of many drivers) are the console's idle
    // output, long settled when the music starts: the synthesis then rests at them, so that the track starts in
    // silence and not with the high-pass's decay from 0 to them (a thump up to -0.3 dBFS).
    synth_.begin(1);
    initRunning_ = true;
    for (std::uint16_t address = 0x4000; address <= 0x4013; ++address) {
        write(address, 0);
    }
    write(0x4015, 0x00);
    write(0x4015, 0x0F);
    write(0x4017, 0x40);
    if (fds()) {
        write(0x4023, 0x83);  // sound on, as the Disk System's BIOS leaves it
        write(0x408A, 0xE8);  // the BIOS's envelope speed
    }
    Mos6502Registers& r = cpu_.registers();
    r.a = state_.song;
    r.x = file_.pal ? 1 : 0;
    r.s = INITIAL_STACK;
    startCall(file_.initAddress);
    const bool returned = runCall(INIT_LIMIT_SECONDS * time_.cpuHz());
    initRunning_ = false;
    state_.cycle = 0;
    std::array<std::int16_t, 1> first{};
    synth_.finish(first);
    synth_.settle();
    if (!returned) {
        fail(NesFailure::ENDLESS_INIT);
        return;
    }
    state_.dmcFetch = apu_.nextDmcFetch();
    startCall(file_.playAddress);
}

void NesMusicMachine::runUntil(std::int64_t cycle) {
    while (state_.cycle < cycle) {
        const std::int64_t frameEnd = frameCycle(state_.frame + 1);
        const std::int64_t limit = std::min(cycle, frameEnd);
        if (state_.inCall != 0 && state_.stopped == 0) {
            runCall(limit);
        } else {
            if (state_.dmcFetch < limit) {
                // The fetches while no call runs stall nothing.
                apu_.run(limit, synth_);
                state_.dmcFetch = apu_.nextDmcFetch();
            }
            state_.cycle = limit;
        }
        if (state_.cycle >= frameEnd) {
            ++state_.frame;
            if (state_.inCall == 0 && state_.stopped == 0) {
                startCall(file_.playAddress);
            }
        }
    }
}

void NesMusicMachine::runChips(std::int64_t cycle, std::int64_t clock) {
    apu_.run(cycle, synth_);
    if (fds()) {
        fds_.run(cycle, synth_);
    }
    if (has(NsfChips::VRC7)) {
        vrc7_.run(clock, synth_);
    }
    if (has(NsfChips::MMC5)) {
        mmc5_.run(cycle, synth_);
    }
    if (has(NsfChips::VRC6)) {
        vrc6_.run(cycle, synth_);
    }
    if (has(NsfChips::N163)) {
        n163_.run(cycle, synth_);
    }
    if (has(NsfChips::SUNSOFT_5B)) {
        sunsoft5B_.run(clock, synth_);
    }
}

void NesMusicMachine::calculate(std::span<std::int16_t> left, std::span<std::int16_t> right) {
    driver::calculateBlock(state_.started != 0, synth_, sides_, left, right, [this](std::int64_t end) {
        const std::int64_t cycle = time_.cycleAt(end);
        runUntil(cycle);
        runChips(cycle, end);
    });
}

std::uint8_t NesMusicMachine::read(std::uint16_t address) {
    runEnd_ = INT64_MIN;
    if (address < 0x2000) {
        return ram_[address & 0x7FF];
    }
    if (address >= 0x6000) {
        const std::uint8_t value = page((address >> 12) - 6)[address & (BANK - 1)];
        if (address >= 0x8000 && address < 0xC000 && has(NsfChips::MMC5)) {
            mmc5_.pcmRead(value, now(), synth_);
        }
        return value;
    }
    if (address == 0x4015) {
        return apu_.readStatus(now(), synth_);
    }
    if (fds() && address >= 0x4040 && address <= 0x4092) {
        return fds_.read(address);
    }
    if (has(NsfChips::N163) && address >= 0x4800 && address < 0x5000) {
        return n163_.readData();
    }
    if (has(NsfChips::MMC5) && address >= 0x5000) {
        if (address == 0x5010) {
            return mmc5_.readIrq();
        }
        if (address == 0x5015) {
            mmc5_.run(now(), synth_);
        }
        if (const std::optional<std::uint8_t> value = mmc5_.read(address)) {
            return *value;
        }
    }
    return static_cast<std::uint8_t>(address >> 8);  // open bus
}

void NesMusicMachine::writeOutsideRam(std::uint16_t address, std::uint8_t value) {
    runEnd_ = INT64_MIN;
    if (address >= 0x4000 && address <= 0x4017) {
        apu_.write(address, value, now(), synth_);
        state_.dmcFetch = apu_.nextDmcFetch();
        return;
    }
    if (fds() && address >= 0x4023 && address <= 0x408A) {
        fds_.write(address, value, now(), synth_);
        return;
    }
    if (has(NsfChips::MMC5) && address >= 0x5000 && address <= 0x5FF5) {
        mmc5_.write(address, value, now(), synth_);
        if (address == 0x5010) {
            mapPages();
        }
        return;
    }
    if (address >= 0x5FF6 && address <= 0x5FFF) {
        if (address >= 0x5FF8) {
            selectBank(address - 0x5FF8 + FIRST_ROM_WINDOW, value);
        } else if (fds()) {
            selectBank(address - 0x5FF6, value);
        }
        return;
    }
    if (address >= 0x6000 && (address < 0x8000 || fds())) {
        cartridge_[address - 0x6000] = value;
    }
    if (address < 0x8000) {
        if (has(NsfChips::N163) && address >= 0x4800 && address < 0x5000) {
            n163_.write(address, value, now(), synth_);
        }
        return;
    }
    if (has(NsfChips::VRC7) && (address == 0x9010 || address == 0x9030)) {
        vrc7_.write(address, value, time_.clockOf(now()), synth_);
    }
    if (has(NsfChips::VRC6) && address < 0xC000) {
        vrc6_.write(address, value, now(), synth_);
    }
    if (has(NsfChips::N163) && address >= 0xE000) {
        n163_.write(address, value, now(), synth_);
    }
    if (has(NsfChips::SUNSOFT_5B) && address >= 0xC000) {
        sunsoft5B_.write(address, value, time_.clockOf(now()), synth_);
    }
}

template <typename Visit>
void NesMusicMachine::walkState(Visit& visit) {
    visit(synth_.state());
    visit(state_);
    visit(cpu_.registers());
    visit(apu_.state());
    visit(fds_.state());
    visit(vrc7_.state());
    visit(mmc5_.state());
    visit(vrc6_.state());
    visit(n163_.state());
    visit(sunsoft5B_.state());
    visit(sunsoft5B_.selected());
    visit(ram_);
    visit(cartridge_);
}

std::int32_t NesMusicMachine::stateSize() const {
    return static_cast<std::int32_t>(stateSize_);
}

void NesMusicMachine::saveState(std::span<std::uint8_t> destination) {
    driver::saveRecords(destination, STATE_MAGIC, fingerprint_, [this](auto& visit) { walkState(visit); });
}

void NesMusicMachine::loadState(std::span<const std::uint8_t> source) {
    if (driver::loadRecords(source, STATE_MAGIC, fingerprint_, [this](auto& visit) { walkState(visit); })) {
        for (std::uint8_t& bank : state_.banks) {
            bank = static_cast<std::uint8_t>(std::min<std::size_t>(bank, bankCount_ - 1));
        }
        mapPages();
    }
}

}  // namespace orv::machines::nes
