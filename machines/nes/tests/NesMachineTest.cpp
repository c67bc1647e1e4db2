#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "machines/chips/OutputLevel.hpp"
#include "machines/fixtures/GmeReference.hpp"
#include "machines/nes/ExpansionLevels.hpp"
#include "machines/nes/NesMusicMachine.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"

namespace music = orv::shared::music;

namespace orv::machines::nes {
namespace {

constexpr std::int32_t RATE = 48000;

std::unique_ptr<NesMusicMachine> openMachine(const std::vector<std::uint8_t>& file) {
    std::string why;
    std::unique_ptr<NesMusicMachine> machine = NesMusicMachine::open(file, RATE, why);
    EXPECT_NE(machine, nullptr) << why;
    return machine;
}

// A machine on `file` with its first track started.
std::unique_ptr<NesMusicMachine> openMachineAt(const std::vector<std::uint8_t>& file) {
    std::unique_ptr<NesMusicMachine> machine = openMachine(file);
    machine->reset(0);
    return machine;
}

std::vector<std::int16_t> render(NesMusicMachine& machine, double seconds) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * RATE));
    for (std::size_t done = 0; done < out.size(); done += 1024) {
        machine.calculate(std::span(out).subspan(done, std::min<std::size_t>(1024, out.size() - done)));
    }
    return out;
}

double db(double rms) {
    return 20 * std::log10(rms);
}

// The APU's scale gives its square game-music-emu's level, before the output level of the file's chips.
TEST(NesMachineTest, ApuSquarePlaysAtItsPitchAndAtGameMusicEmusLevelBeforeTheOutputLevel) {
    const std::vector<std::uint8_t> file = shared::music::makeNsf({.frequencyHz = 440.0});
    auto machine = openMachine(file);
    machine->reset(0);
    const std::vector<std::int16_t> ours = render(*machine, 1.0);
    const shared::music::PcmMeasure measure = shared::music::measurePcm(std::span(ours).subspan(RATE / 2), 1, RATE);
    const std::vector<std::int16_t> gme = gmereference::firstSecond(file, RATE);
    const shared::music::PcmMeasure reference =
        shared::music::measurePcm(std::span(gme).subspan(static_cast<std::size_t>(RATE)), 2, RATE);
    EXPECT_NEAR(measure.dominantHz, reference.dominantHz, 0.5);
    const double level = chips::level::decibelsOf(NesMusicMachine::outputLevel(0));
    EXPECT_NEAR(db(measure.rms) - level, db(reference.rms), 0.5) << measure.rms << " " << reference.rms;
}

}  // namespace
}  // namespace orv::machines::nes

namespace orv::machines::nes {
namespace {

std::vector<std::uint8_t> probe(const std::string& name) {
    std::ifstream in(std::string(ORV_EXPANSION_PROBES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Real music plays sample for sample as it did before the machine's speed work, but for its first 0.1 s, which since
// starts at rest at the levels the init call leaves: the expansion probes, and three songs of a real APU-only
// homebrew in a copy whose header names the MMC5 (a plain APU file plays on game-music-emu).
TEST(NesMachineTest, RealMusicGivesTheSamplesItGaveBefore) {
    struct Case {
        const char* file;
        std::int32_t track;
        std::uint64_t checksum;  // FNV-1a of the first 30 s (mono, little-endian)
    };
    const std::vector<Case> cases{
        {"db_fds.nsf", 0, 3013164605676653321ULL},
        {"db_mmc5.nsf", 0, 15783624045739005087ULL},
        {"db_vrc7.nsf", 0, 13350713567918957314ULL},
        {"../nsf-apu/pently.nsf", 0, 17761350933402196252ULL},
        {"../nsf-apu/pently.nsf", 3, 2434741195177047386ULL},
        {"../nsf-apu/pently.nsf", 6, 10215120363238924759ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.track));
        std::vector<std::uint8_t> file = probe(c.file);
        ASSERT_GT(file.size(), 0x80U);
        if (file[0x7B] == 0) {
            file[0x7B] = NsfChips::MMC5;
        }
        auto machine = openMachine(file);
        machine->reset(c.track);
        const std::vector<std::int16_t> out = render(*machine, 30.0);
        const std::uint64_t checksum = driver::fingerprintOf(
            {reinterpret_cast<const std::uint8_t*>(out.data()), out.size() * sizeof(std::int16_t)});
        EXPECT_EQ(checksum, c.checksum);
    }
}

// Each probe plays a full-volume APU square (1.5 s to 2.9 s), then the chip's (4.5 s to 6 s).
TEST(NesMachineTest, TheExpansionProbesSoundInBothHalvesAtTheChipsMeasuredLevelsAgainstTheApu) {
    struct Case {
        const char* file;
        double decibels;
    };
    const std::vector<Case> cases{
        {"db_fds.nsf", 20 * std::log10(ExpansionLevels::FDS)},
        {"db_mmc5.nsf", 20 * std::log10(ExpansionLevels::MMC5)},
        {"db_vrc7.nsf", 20 * std::log10(ExpansionLevels::VRC7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto machine = openMachine(probe(c.file));
        machine->reset(0);
        const std::vector<std::int16_t> out = render(*machine, 6.0);
        const auto part = [&](double from, double to) {
            const auto first = static_cast<std::size_t>(from * RATE);
            return shared::music::measurePcm(std::span(out).subspan(first, static_cast<std::size_t>(to * RATE) - first),
                                             1, RATE)
                .rms;
        };
        const double apu = part(1.5, 2.9);
        const double chip = part(4.5, 6.0);
        EXPECT_GT(db(apu), -30.0);  // at the output level of the file's chips: -10.1 dB for the VRC7's
        EXPECT_NEAR(db(chip) - db(apu), c.decibels, 1.0) << db(chip) - db(apu);
    }
}

}  // namespace
}  // namespace orv::machines::nes

namespace orv::machines::nes {
namespace {

using music::NesWrite;
using Writes = std::vector<NesWrite>;

constexpr double CPU = 1789773.0;

std::vector<std::int16_t> play(std::uint8_t chips, const music::NesWrites& writes, double seconds) {
    auto machine = openMachine(music::makeNsf({.expansionFlags = chips}, writes));
    machine->reset(0);
    return render(*machine, seconds);
}

double rmsOf(const std::vector<std::int16_t>& out, double from, double to) {
    const auto first = static_cast<std::size_t>(from * RATE);
    return music::measurePcm(std::span(out).subspan(first, static_cast<std::size_t>(to * RATE) - first), 1, RATE).rms;
}

Writes append(Writes a, const Writes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(NesMachineTest, EveryChipSoundsAtThePitchOfItsWrittenPeriodWithinACent) {
    struct Case {
        const char* name;
        std::uint8_t chips;
        Writes init;
        double hz;
        std::vector<std::uint8_t> sample{};
    };
    const Writes vrc7Sine{{0x9010, 0x00}, {0x9030, 0x21}, {0x9010, 0x01}, {0x9030, 0x21}, {0x9010, 0x02},
                          {0x9030, 0x3F}, {0x9010, 0x04}, {0x9030, 0xF0}, {0x9010, 0x05}, {0x9030, 0xF0},
                          {0x9010, 0x06}, {0x9030, 0x0F}, {0x9010, 0x07}, {0x9030, 0x0F}, {0x9010, 0x30},
                          {0x9030, 0x00}, {0x9010, 0x10}, {0x9030, 0x22}, {0x9010, 0x20}, {0x9030, 0x19}};
    const std::vector<Case> cases{
        {"APU pulse",
         0,
         {{0x4015, 0x01}, {0x4000, 0xBF}, {0x4001, 0x08}, {0x4002, 0xFD}, {0x4003, 0x00}},
         CPU / (16 * 254)},
        {"APU triangle", 0, {{0x4015, 0x04}, {0x4008, 0xFF}, {0x400A, 0x7E}, {0x400B, 0x00}}, CPU / (32 * 127)},
        {"APU DMC, a looped sample of four ones and four zeros",
         0,
         {{0x4011, 0x40}, {0x4010, 0x4F}, {0x4012, 0x00}, {0x4013, 0x01}, {0x4015, 0x10}},
         CPU / (54 * 8),
         std::vector<std::uint8_t>(17, 0x0F)},
        {"FDS wave", NsfChips::FDS, music::fdsSquareWrites(), CPU * 1031 / 4194304},
        {"MMC5 pulse",
         NsfChips::MMC5,
         {{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, 0xFD}, {0x5003, 0x00}},
         CPU / (16 * 254)},
        {"VRC6 pulse", NsfChips::VRC6, {{0x9000, 0x7F}, {0x9001, 0xFD}, {0x9002, 0x80}}, CPU / (16 * 254)},
        {"VRC6 sawtooth", NsfChips::VRC6, {{0xB000, 0x2A}, {0xB001, 0xFD}, {0xB002, 0x80}}, CPU / (14 * 254)},
        {"VRC7 FM, block 4, frequency number 290", NsfChips::VRC7, vrc7Sine, 290 * 16 * (3579545.0 / 72) / 524288},
        {"Namco 163, one channel", NsfChips::N163, music::n163SquareWrites(1), CPU * 3867 / (15 * 65536.0 * 16)},
        {"Namco 163, four channels", NsfChips::N163, music::n163SquareWrites(4), CPU * 3867 / (15 * 65536.0 * 16 * 4)},
        {"Sunsoft 5B", NsfChips::SUNSOFT_5B, music::sunsoft5BSquareWrites(15), CPU / (32 * 127)},
    };
    const double cent = std::pow(2.0, 1.0 / 1200) - 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> out = play(c.chips, {.init = c.init, .sample = c.sample}, 1.5);
        const music::PcmMeasure m = music::measurePcm(std::span(out).subspan(RATE / 2), 1, RATE);
        EXPECT_NEAR(m.dominantHz, c.hz, c.hz * cent);
        EXPECT_GT(m.rms, 0.005);
    }
}

// The programs of the two tests below: pulse 1 at full volume and on; `then` (the test's own code, ending with the
// period's low byte in A) follows, and the play routine stores it and returns.
void expectPulseOneAtThePeriodFrom(const std::vector<std::uint8_t>& then, std::uint8_t expansionFlags,
                                   std::uint8_t period) {
    std::vector<std::uint8_t> code{0xA9, 0xBF, 0x8D, 0x00, 0x40, 0xA9, 0x08, 0x8D,
                                   0x01, 0x40, 0xA9, 0x01, 0x8D, 0x15, 0x40};
    code.insert(code.end(), then.begin(), then.end());
    const std::vector<std::uint8_t> out{0x8D, 0x02, 0x40, 0xA9, 0x00, 0x8D, 0x03, 0x40, 0x60};
    code.insert(code.end(), out.begin(), out.end());
    const auto play = static_cast<std::uint16_t>(0x8000 + code.size() - 1);  // the RTS
    auto machine = openMachineAt(
        music::makeNsf({.expansionFlags = expansionFlags}, music::NsfProgram{.code = code, .playAddress = play}));
    const std::vector<std::int16_t> pcm = render(*machine, 1.0);
    const music::PcmMeasure m = music::measurePcm(std::span(pcm).subspan(RATE / 4), 1, RATE);
    const double cent = std::pow(2.0, 1.0 / 1200) - 1;
    const double hz = CPU / (16 * (period + 1));
    EXPECT_NEAR(m.dominantHz, hz, hz * 10 * cent);
}

// The status byte PHP pushes after each way of setting the flags (its B and U bits set; I set as a track starts),
// heard as the period of pulse 1: the CPU keeps N, Z and C apart from P while it runs and puts P together only for
// PHP, so each case sets them in another way, BIT's N and Z from different bytes among them.
TEST(NesMachineTest, ThePushedStatusHoldsTheFlagsEachInstructionLeaves) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
        std::uint8_t status;
    };
    const std::vector<Case> cases{
        {"a zero loaded: Z", {0xA9, 0x00}, 0x36},
        {"a negative byte loaded: N", {0xA9, 0x80}, 0xB4},
        {"BIT of $80 with A = $01: N from the byte, Z from neither bit in common",
         {0xA9, 0x80, 0x85, 0x00, 0xA9, 0x01, 0x24, 0x00},
         0xB6},
        {"BIT of $C0 with A = $40: N and V from the byte, no Z",
         {0xA9, 0xC0, 0x85, 0x00, 0xA9, 0x40, 0x24, 0x00},
         0xF4},
        {"$FF pulled into P: N, V, D, I, Z and C", {0xA9, 0xFF, 0x48, 0x28}, 0xFF},
        {"$00 pulled into P, then SEC: C alone", {0xA9, 0x00, 0x48, 0x28, 0x38}, 0x31},
        {"2 compared with 1: C, not Z", {0xA9, 0x02, 0xC9, 0x01}, 0x35},
        {"$FF plus the carry: Z and C, not N", {0x38, 0xA9, 0xFF, 0x69, 0x00}, 0x37},
        {"LSR of 1: Z and C", {0xA9, 0x01, 0x4A}, 0x37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case, then PHP and PLA: the pushed byte is the period's low byte.
        std::vector<std::uint8_t> code = c.code;
        code.insert(code.end(), {0x08, 0x68});
        expectPulseOneAtThePeriodFrom(code, 0x00, c.status);
    }
}

// The cartridge's memory takes what the CPU writes there, as data and as code, whether the write lands in it at once
// (the RAM at $6000, the Disk System's RAM where no other chip is) or through the bus (beside a chip that may take
// it): a routine "LDA #period; RTS" is written there, called, and its period played by pulse 1.
TEST(NesMachineTest, CodeWrittenToTheCartridgesMemoryRunsFromThere) {
    struct Case {
        const char* name;
        std::uint8_t expansionFlags;
        std::uint16_t at;
        std::uint8_t period;
    };
    const std::vector<Case> cases{
        {"the RAM at $6000", 0x00, 0x6000, 0x40},
        {"the end of that RAM", 0x00, 0x7FFD, 0x80},
        {"the Disk System's RAM", 0x04, 0x9000, 0xC0},
        {"the Disk System's last page", 0x04, 0xE000, 0xF0},
        {"the Disk System's RAM beside a VRC7", 0x06, 0xA000, 0x60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lo = static_cast<std::uint8_t>(c.at & 0xFF);
        const auto hi = static_cast<std::uint8_t>(c.at >> 8);
        const auto at = [&](int offset) { return static_cast<std::uint8_t>(lo + offset); };
        // "LDA #period; RTS" stored there, then called.
        const std::vector<std::uint8_t> code{0xA9, 0xA9, 0x8D, lo,   hi,    0xA9, c.period, 0x8D, at(1),
                                             hi,   0xA9, 0x60, 0x8D, at(2), hi,   0x20,     lo,   hi};
        expectPulseOneAtThePeriodFrom(code, c.expansionFlags, c.period);
    }
}

TEST(NesMachineTest, TheFdsModulationBendsThePitchAsTheChipComputesIt) {
    // A table of zero steps keeps the counter where $4085 puts it: 32 at gain 32 doubles the pitch; 16 adds
    // 1031 * 32 / 64 rounded up, 516.
    struct Case {
        std::uint8_t counter;
        double pitch;
    };
    for (const Case& c : {Case{32, 2 * 1031}, Case{16, 1031 + 516}, Case{0, 1031}}) {
        SCOPED_TRACE(c.counter);
        const Writes modulated =
            append(music::fdsSquareWrites(), {{0x4084, 0xA0}, {0x4085, c.counter}, {0x4086, 0x01}, {0x4087, 0x00}});
        const std::vector<std::int16_t> out = play(NsfChips::FDS, {.init = modulated}, 1.0);
        const double hz = CPU * c.pitch / 4194304;
        EXPECT_NEAR(music::measurePcm(std::span(out).subspan(RATE / 2), 1, RATE).dominantHz, hz, hz * 0.001);
    }
}

// The board's RC low-pass near 2 kHz: a sine of the wave table, once at 437 Hz and once at 3.5 kHz (eight periods in
// the table), loses 10 log10(1 + (f / 2000)^2) dB: 0.2 dB low, 6.1 dB high; the table's steps take 0.2 dB more from
// the high sine.
TEST(NesMachineTest, TheFdsBoardsLowPassTakesAHighTonesLevel) {
    const auto sine = [](int periods) {
        Writes w{{0x4089, 0x80}};
        for (std::uint16_t i = 0; i < 64; ++i) {
            const double phase = 2 * std::numbers::pi * periods * i / 64;
            w.push_back({static_cast<std::uint16_t>(0x4040 + i),
                         static_cast<std::uint8_t>(std::lround(31.5 + 31.5 * std::sin(phase)))});
        }
        // Gain 32, pitch 1024.
        return append(w, {{0x4089, 0x00}, {0x4080, 0xA0}, {0x4082, 0x00}, {0x4083, 0x04}});
    };
    const std::vector<std::int16_t> low = play(NsfChips::FDS, {.init = sine(1)}, 1.0);
    const std::vector<std::int16_t> high = play(NsfChips::FDS, {.init = sine(8)}, 1.0);
    EXPECT_NEAR(music::measurePcm(std::span(high).subspan(RATE / 2), 1, RATE).dominantHz, CPU * 1024 * 8 / 4194304,
                1.0);
    const double drop = db(rmsOf(high, 0.5, 1.0)) - db(rmsOf(low, 0.5, 1.0));
    EXPECT_NEAR(drop, -6.1, 0.5) << drop;
}

// A play routine that keeps its own time toggles the DMC's level every 5 n + 8 cycles (2 * 5 n + 17 a period, n = 200).
// With a looping sample at the fastest rate the DMC reads a byte every 432 cycles, each read stalling the CPU for 4
// cycles: the period stretches by 432 / 428.
TEST(NesMachineTest, TheDmcsSampleFetchesStallTheCpu) {
    const std::vector<std::uint8_t> toggle{0xA9, 0x7F, 0x8D, 0x11, 0x40, 0xA2, 200, 0xCA, 0xD0, 0xFD,
                                           0xA9, 0x00, 0x8D, 0x11, 0x40, 0xA2, 200, 0xCA, 0xD0, 0xFD};
    const double period = 2 * 5 * 200 + 17;
    struct Case {
        const char* name;
        std::uint8_t enable;  // $4015
        double hz;
    };
    for (const Case& c :
         {Case{"no sample", 0x00, CPU / period}, Case{"a looped sample", 0x10, CPU * 428 / 432 / period}}) {
        SCOPED_TRACE(c.name);
        // Init: rate 15 with loop, the sample at $C000, 17 bytes, then $4015; the play routine follows it.
        std::vector<std::uint8_t> code{0xA9, 0x4F, 0x8D, 0x10, 0x40, 0xA9,     0x00, 0x8D, 0x12, 0x40, 0xA9,
                                       0x01, 0x8D, 0x13, 0x40, 0xA9, c.enable, 0x8D, 0x15, 0x40, 0x60};
        const auto play = static_cast<std::uint16_t>(0x8000 + code.size());
        code.insert(code.end(), toggle.begin(), toggle.end());
        code.insert(code.end(), {0x4C, static_cast<std::uint8_t>(play), static_cast<std::uint8_t>(play >> 8)});
        code.resize(0x4000 + 17, 0x55);
        auto machine = openMachine(music::makeNsf({}, music::NsfProgram{.code = code, .playAddress = play}));
        machine->reset(0);
        const std::vector<std::int16_t> out = render(*machine, 1.5);
        EXPECT_NEAR(music::measurePcm(std::span(out).subspan(RATE / 2), 1, RATE).dominantHz, c.hz,
                    c.hz * (std::pow(2.0, 1.0 / 1200) - 1));
    }
}

// A delay loop of a decrement and a BNE back to it runs its rounds at once; they take the cycles they take one by one:
// the same program counting up with INY, which takes the same cycles a round and runs instruction by instruction,
// sounds sample for sample the same. Play never returns: it sets the pulse's period from a counter in $00 and waits
// in a subroutine at `at` for `rounds` rounds (0: 256), the DMC's looped sample stalling the CPU in some cases.
TEST(NesMachineTest, ADelayLoopTakesTheCyclesItsInstructionsTakeOneByOne) {
    struct Case {
        const char* name;
        std::uint16_t at;
        std::uint8_t rounds;
        bool dmc;
    };
    const auto programOf = [](const Case& c, bool countUp) {
        std::vector<std::uint8_t> code{0xA9, 0xBF,
                                       0x8D, 0x00,
                                       0x40, 0xA9,
                                       0x08, 0x8D,
                                       0x03, 0x40,  // pulse 1
                                       0xA9, 0x4F,
                                       0x8D, 0x10,
                                       0x40, 0xA9,
                                       0x01, 0x8D,
                                       0x13, 0x40,  // the DMC's loop
                                       0xA9, static_cast<std::uint8_t>(c.dmc ? 0x11 : 0x01),
                                       0x8D, 0x15,
                                       0x40, 0x60};
        const std::uint16_t play = 0x8040;
        const auto count = static_cast<std::uint8_t>(countUp ? 256 - c.rounds : c.rounds);
        const std::vector<std::uint8_t> loop{0xE6,
                                             0x00,
                                             0xA5,
                                             0x00,
                                             0x8D,
                                             0x02,
                                             0x40,  // INC $00, LDA $00, STA $4002
                                             0xA0,
                                             count,  // LDY #count
                                             0x20,
                                             static_cast<std::uint8_t>(c.at),
                                             static_cast<std::uint8_t>(c.at >> 8),  // JSR at
                                             0x4C,
                                             static_cast<std::uint8_t>(play),
                                             static_cast<std::uint8_t>(play >> 8)};  // JMP play
        code.resize(0x4000 + 17, 0x5A);
        std::copy(loop.begin(), loop.end(), code.begin() + (play - 0x8000));
        const std::vector<std::uint8_t> wait{static_cast<std::uint8_t>(countUp ? 0xC8 : 0x88), 0xD0, 0xFD, 0x60};
        std::copy(wait.begin(), wait.end(), code.begin() + (c.at - 0x8000));
        return music::makeNsf({}, music::NsfProgram{.code = code, .playAddress = play});
    };
    const Case cases[] = {Case{"a loop in one page", 0x8200, 100, false},
                          Case{"a branch back across a page", 0x80FE, 100, false}, Case{"256 rounds", 0x8200, 0, false},
                          Case{"the DMC stalling the CPU in the rounds", 0x80FE, 100, true},
                          Case{"short loops, the DMC stalling", 0x8200, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> down = render(*openMachineAt(programOf(c, false)), 2.0);
        EXPECT_GT(rmsOf(down, 0.5, 2.0), 0.01);
        EXPECT_EQ(down, render(*openMachineAt(programOf(c, true)), 2.0));
    }
}

// A delay routine of nested calls (JSR, RTS, JMP and NOP only) runs at once; it takes the cycles its instructions
// take one by one and leaves the stack as they do: the same tree with a CLV (as long as a NOP, and no delay routine)
// in its innermost routine runs instruction by instruction and sounds sample for sample the same. Play never
// returns: it sets pulse 1's period from a counter in $00, turns the tree's last NOP into an RTS and back every 128
// rounds (in RAM, where the code may change under the summary), calls the tree three times, and sets pulse 2's period
// from a byte the calls left below the stack pointer.
TEST(NesMachineTest, ADelayRoutineOfNestedCallsTakesTheCyclesAndLeavesTheStackAsItsInstructionsDo) {
    struct Case {
        const char* name;
        std::uint16_t at;    // the tree: in RAM (copied there by init) or in ROM
        std::uint8_t stack;  // the stack pointer at each round (0: as init left it)
        bool dmc;
    };
    const auto lo = [](std::uint16_t address) { return static_cast<std::uint8_t>(address); };
    const auto hi = [](std::uint16_t address) { return static_cast<std::uint8_t>(address >> 8); };
    const auto programOf = [&](const Case& c, bool slow) {
        const std::uint16_t t1 = c.at + 8;
        const std::uint16_t t2 = c.at + 15;
        const std::uint16_t t3 = c.at + 20;
        const std::vector<std::uint8_t> tree{
            0x20,
            lo(t1),
            hi(t1),
            0x20,
            lo(t1),
            hi(t1),
            0xEA,
            0x60,  // JSR t1, JSR t1, NOP, RTS
            0x20,
            lo(t2),
            hi(t2),
            0x20,
            lo(t2),
            hi(t2),
            0x60,  // t1: JSR t2, JSR t2, RTS
            static_cast<std::uint8_t>(slow ? 0xB8 : 0xEA),
            0xEA,  // t2: NOP (CLV), NOP
            0x4C,
            lo(t3),
            hi(t3),  // JMP t3
            0x60,    // t3: RTS
        };
        const std::uint16_t copy = 0x8E00;
        std::vector<std::uint8_t> code{
            0xA9,     0xBF,
            0x8D,     0x00,
            0x40,     0xA9,
            0xBF,     0x8D,
            0x04,     0x40,  // pulses: constant volume 15
            0xA9,     0x08,
            0x8D,     0x03,
            0x40,     0xA9,
            0x08,     0x8D,
            0x07,     0x40,  // their high periods
            0xA9,     0x4F,
            0x8D,     0x10,
            0x40,     0xA9,
            0x01,     0x8D,
            0x13,     0x40,  // the DMC's loop
            0xA9,     static_cast<std::uint8_t>(c.dmc ? 0x13 : 0x03),
            0x8D,     0x15,
            0x40,     0xA2,
            20,       0xBD,
            lo(copy), hi(copy),
            0x9D,     lo(c.at),
            hi(c.at), 0xCA,
            0x10,     0xF7,  // the tree to RAM
            0x60,
        };
        const std::uint16_t play = 0x8040;
        code.resize(play - 0x8000, 0xEA);
        if (c.stack != 0) {
            code.insert(code.end(), {0xA2, c.stack, 0x9A});  // LDX #stack, TXS
        }
        const auto nop = static_cast<std::uint16_t>(c.at + 6);
        code.insert(
            code.end(),
            {
                0xE6,     0x00,     0xA5,     0x00,    0x8D,     0x02,     0x40,        // INC $00, LDA $00, STA $4002
                0xA9,     0xEA,     0xA6,     0x00,    0xE0,     0x80,     0x90, 0x02,  // an RTS from round 128 of 256
                0xA9,     0x60,     0x8D,     lo(nop), hi(nop),                         // on: STA nop
                0x20,     lo(c.at), hi(c.at), 0x20,    lo(c.at), hi(c.at), 0x20, lo(c.at),
                hi(c.at), 0xBA,     0x8A,     0x38,    0xE9,     0x05,     0xAA,  // TSX, TXA, SEC, SBC #5, TAX
                0xBD,     0x00,     0x01,     0x8D,    0x06,     0x40,            // LDA $0100,X; STA $4006
                0x4C,     lo(play), hi(play),
            });
        code.resize(0x4000 + 17, 0x5A);
        std::copy(tree.begin(), tree.end(), code.begin() + ((c.at >= 0x8000 ? c.at : copy) - 0x8000));
        return music::makeNsf({}, music::NsfProgram{.code = code, .playAddress = play});
    };
    const Case cases[] = {Case{"in RAM", 0x0300, 0, false},
                          Case{"in RAM, the stack wrapping, the DMC stalling", 0x0300, 3, true},
                          Case{"in ROM across a bank", 0x8FF0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> fast = render(*openMachineAt(programOf(c, false)), 2.0);
        EXPECT_GT(rmsOf(fast, 0.5, 2.0), 0.01);
        EXPECT_EQ(fast, render(*openMachineAt(programOf(c, true)), 2.0));
    }
}

// The MMC5's PCM in read mode takes the bytes the CPU reads from $8000-$BFFF; a 0 there trips its interrupt, which
// the handler acknowledges by reading $5010. The program runs from $C000 (its own fetches stay out of the PCM's
// reach), reads $FF at $9000, $01 at $9001 and 0 at $A000; a read with its wait of n = 200 loops takes 5 n + 5 cycles.
TEST(NesMachineTest, TheMmc5sPcmPlaysTheBytesReadInReadModeAndAZeroInterrupts) {
    using Code = std::vector<std::uint8_t>;
    const Code squareFromReads{0xAD, 0x00, 0x90, 0xA2, 200, 0xCA, 0xD0, 0xFD,  // LDA $9000, wait
                               0xAD, 0x01, 0x90, 0xA2, 200, 0xCA, 0xD0, 0xFD,  // LDA $9001, wait
                               0x4C, 0x06, 0xC0};                              // JMP $C006
    const Code zeroReads{0x58,                                                 // CLI
                         0xAD, 0x00, 0xA0, 0xA2, 200, 0xCA, 0xD0, 0xFD,        // LDA $A000, wait
                         0x4C, 0x07, 0xC0};                                    // JMP $C007
    // The handler at $D000: acknowledge, then flip the DMC's level between 0 and $7F.
    const Code handler{0xAD, 0x10, 0x50, 0xA5, 0x00, 0x49, 0x7F, 0x85, 0x00, 0x8D, 0x11, 0x40, 0x40};
    struct Case {
        const char* name;
        std::uint8_t mode;  // $5010
        Code play;
        double hz;  // 0: silence
    };
    const std::vector<Case> cases{
        {"read mode", 0x01, squareFromReads, CPU / (2 * (5 * 200 + 5) + 3)},
        {"write mode: reads leave the PCM alone", 0x00, squareFromReads, 0},
        // Each pass: the read, the interrupt's 7 cycles and the handler's 22, the wait and the jump.
        {"read mode, interrupt on", 0x81, zeroReads, CPU / (2 * (5 * 200 + 37))},
        {"read mode, interrupt off", 0x01, zeroReads, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Code code(0x8000, 0x00);
        code[0x1000] = 0xFF;
        code[0x1001] = 0x01;
        // Init at $C000: LDA #mode, STA $5010, RTS; the play routine from $C006.
        const Code init{0xA9, c.mode, 0x8D, 0x10, 0x50, 0x60};
        std::copy(init.begin(), init.end(), code.begin() + 0x4000);
        std::copy(c.play.begin(), c.play.end(), code.begin() + 0x4006);
        std::copy(handler.begin(), handler.end(), code.begin() + 0x5000);
        code[0x7FFE] = 0x00;
        code[0x7FFF] = 0xD0;
        auto machine =
            openMachine(music::makeNsf({.expansionFlags = NsfChips::MMC5},
                                       music::NsfProgram{.code = code, .initAddress = 0xC000, .playAddress = 0xC006}));
        machine->reset(0);
        const std::vector<std::int16_t> out = render(*machine, 1.5);
        const music::PcmMeasure m = music::measurePcm(std::span(out).subspan(RATE / 2), 1, RATE);
        if (c.hz == 0) {
            EXPECT_LT(m.rms, 0.001);
        } else {
            EXPECT_NEAR(m.dominantHz, c.hz, c.hz * (std::pow(2.0, 1.0 / 1200) - 1));
            EXPECT_GT(m.rms, 0.05);
        }
    }
}

TEST(NesMachineTest, VolumeEnvelopesDecayToSilence) {
    struct Case {
        const char* name;
        std::uint8_t chips;
        Writes init;
        double silentBy;  // seconds
    };
    const std::vector<Case> cases{
        // Period 15: sixteen steps of sixteen quarter frames (240 Hz), about 1.07 s; the length counter at 254 half
        // frames does not end it first.
        {"APU pulse", 0, {{0x4015, 0x01}, {0x4000, 0x8F}, {0x4001, 0x08}, {0x4002, 0xFD}, {0x4003, 0x08}}, 1.1},
        // Speed 5: 32 steps of 8 * 6 * 232 cycles, about 0.2 s.
        {"FDS", NsfChips::FDS, append(music::fdsSquareWrites(), {{0x4080, 0x05}}), 0.21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> out = play(c.chips, {.init = c.init}, 1.5);
        const double early = rmsOf(out, 0.0, 0.05);
        const double middle = rmsOf(out, c.silentBy * 0.4, c.silentBy * 0.6);
        EXPECT_GT(early, middle * 1.5);
        EXPECT_GT(middle, 0.002);
        EXPECT_LT(rmsOf(out, c.silentBy + 0.05, c.silentBy + 0.3), 0.0005);
    }
}

// The levels the init call leaves are the console's idle output, long settled when the music starts: the track starts
// in silence, not with a thump of the high-pass decaying from 0 to them (the triangle resting at 15 beside a DAC set to
// $40, as many drivers do, thumped to -0.3 dBFS for 10 ms). Each holds one: the DMC's DAC, the MMC5's PCM, and the
// FDS's wave halted on a sample at full gain, behind the board's low-pass. The same writes in the play call, after the
// start, are a step of the music, heard as one.
TEST(NesMachineTest, ATrackStartsInSilenceAtTheLevelsItsInitLeaves) {
    const Writes fdsHeld{{0x4089, 0x80}, {0x4040, 0x3F}, {0x4089, 0x00}, {0x4080, 0xA0}, {0x4083, 0x80}};
    struct Case {
        const char* name;
        std::uint8_t chips;
        Writes writes;
    };
    const std::vector<Case> cases{
        {"the DMC's DAC at $40", NsfChips::MMC5, {{0x4011, 0x40}}},
        {"the DMC's DAC at $40, the file naming the FDS", NsfChips::FDS, {{0x4011, 0x40}}},
        {"the MMC5's PCM at $80", NsfChips::MMC5, {{0x5011, 0x80}}},
        {"the FDS's wave held at 63", NsfChips::FDS, fdsHeld},
    };
    const auto peakOf = [](const std::vector<std::int16_t>& out) {
        int peak = 0;
        for (const std::int16_t s : out) {
            peak = std::max(peak, std::abs(int{s}));
        }
        return peak;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(peakOf(play(c.chips, {.init = c.writes}, 0.2)), 0);
        EXPECT_GT(peakOf(play(c.chips, {.play = c.writes}, 0.2)), 3000);
    }
}

TEST(NesMachineTest, AFileOfEveryChipPlaysWholeAndASavedStateGoesOnSampleForSample) {
    const Writes others{{0x9000, 0x7F}, {0x9001, 0x80}, {0x9002, 0x81}, {0x9010, 0x30}, {0x9030, 0x30}, {0x9010, 0x10},
                        {0x9030, 0x80}, {0x9010, 0x20}, {0x9030, 0x18}, {0xC000, 0x08}, {0xE000, 0x0F}, {0xC000, 0x07},
                        {0xE000, 0x36}, {0x5015, 0x03}, {0x5000, 0xBF}, {0x5002, 0x40}, {0x5003, 0x01}, {0x4015, 0x1F},
                        {0x400C, 0x3F}, {0x400E, 0x03}, {0x400F, 0x00}, {0x4010, 0x4E}, {0x4013, 0x01}, {0x4015, 0x1F}};
    const auto file = music::makeNsf(
        {.expansionFlags = NsfChips::ALL},
        music::NesWrites{.init = append(append(music::fdsSquareWrites(), music::n163SquareWrites(3)), others),
                         .play = {{0x4000, 0x9F}, {0x4002, 0x80}, {0x4003, 0x00}, {0xC000, 0x00}, {0xE000, 0x40}},
                         .sample = std::vector<std::uint8_t>(17, 0x5A)});
    auto straight = openMachine(file);
    straight->reset(0);
    const std::vector<std::int16_t> whole = render(*straight, 3.0);
    EXPECT_GT(rmsOf(whole, 1.0, 3.0), 0.05);  // at the level for every chip at its loudest at once: -16.1 dB

    auto first = openMachine(file);
    first->reset(0);
    render(*first, 1.0);
    std::vector<std::uint8_t> state(static_cast<std::size_t>(first->stateSize()));
    first->saveState(state);
    auto restored = openMachine(file);
    restored->loadState(state);
    const std::vector<std::int16_t> after = render(*restored, 2.0);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), whole.begin() + RATE));
    // A state of another file is refused: the machine goes on as it was.
    auto other = openMachine(music::makeNsf({.expansionFlags = NsfChips::FDS}));
    other->reset(0);
    other->loadState(state);
    EXPECT_EQ(render(*other, 0.1), render(*openMachineAt(music::makeNsf({.expansionFlags = NsfChips::FDS})), 0.1));
}

// The PAL clock's quick path (a 64-bit product) and the wide one meet: the same clock on both sides of the bound.
TEST(NesMachineTest, APalCycleFallsOnTheSameSynthesisClockEitherSideOfTheQuickPathsBound) {
    const NesTime pal{.pal = true};
    const std::int64_t bound = static_cast<std::int64_t>(UINT64_MAX / chips::BandLimitedSynth::CLOCK_HZ);
    for (const std::int64_t cycle : {std::int64_t{0}, std::int64_t{1}, std::int64_t{1662606}, std::int64_t{1662607},
                                     std::int64_t{1} << 40, bound - 1, bound, bound + 1, bound * 3}) {
        SCOPED_TRACE(cycle);
        const auto exact = static_cast<std::int64_t>(static_cast<__int128>(cycle) * chips::BandLimitedSynth::CLOCK_HZ /
                                                     NesTime::PAL_CPU_HZ);
        EXPECT_EQ(pal.clockOf(cycle), exact);
    }
}

}  // namespace
}  // namespace orv::machines::nes

namespace orv::machines::nes {
namespace {

// The amplitude of the tone at `hz` in `samples`, through a Hann window (whose leakage is under -100 dB a few
// hundred hertz away in a second).
double toneAmplitude(std::span<const std::int16_t> samples, double hz) {
    double re = 0;
    double im = 0;
    const auto n = static_cast<double>(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n);
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / RATE;
        re += window * samples[i] * std::cos(phase);
        im += window * samples[i] * std::sin(phase);
    }
    return 4 * std::hypot(re, im) / n;
}

// A high triangle's odd harmonics past half the output rate fold back into the audible band wherever a step is placed
// without band-limiting it (at about the harmonics' own level, 1 / n^2: -34 dB for the 7th); the triangle's steps
// keep every folded harmonic under 16 kHz, away from the true ones, 70 dB under the fundamental.
TEST(NesMachineTest, AHighTrianglesHarmonicsPastHalfTheRateDoNotFoldBackIntoTheAudibleBand) {
    for (const int period : {9, 13, 20}) {
        SCOPED_TRACE(period);
        const double hz = CPU / (32 * (period + 1));
        const auto low = static_cast<std::uint8_t>(period);
        const std::vector<std::int16_t> out =
            play(0, {.init = {{0x4015, 0x04}, {0x4008, 0xFF}, {0x400A, low}, {0x400B, 0x00}}}, 1.5);
        const std::span<const std::int16_t> steady = std::span(out).subspan(RATE / 2, RATE);
        const double fundamental = toneAmplitude(steady, hz);
        ASSERT_GT(fundamental, 1000.0);
        int folds = 0;
        for (int harmonic = 3; harmonic * hz < 8 * RATE; harmonic += 2) {
            const double above = std::fmod(harmonic * hz, RATE);
            const double folded = above > RATE / 2.0 ? RATE - above : above;
            const double nearest = std::round(folded / hz) * hz;
            if (harmonic * hz < RATE / 2.0 || folded > 16000 || std::abs(folded - nearest) < 300) {
                continue;
            }
            ++folds;
            const double level = db(toneAmplitude(steady, folded) / fundamental);
            EXPECT_LT(level, -70.0) << "harmonic " << harmonic << " folded to " << folded << " Hz";
        }
        EXPECT_GT(folds, 3);
    }
}

}  // namespace
}  // namespace orv::machines::nes
