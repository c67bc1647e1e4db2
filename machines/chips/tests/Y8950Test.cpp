#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/Y8950.hpp"
#include "machines/fixtures/FmTesting.hpp"
#include "machines/fixtures/KssPrograms.hpp"
#include "machines/msx/MsxMusicMachine.hpp"
#include "machines/sega/SegaMusicMachine.hpp"
#include "shared/music/SgcMaker.hpp"

namespace orv::machines::chips {
namespace {

using namespace orv::machines::z80;
using namespace orv::machines::driver;
using namespace orv::machines::msx;
using namespace orv::machines::sega;

using namespace fmtesting;

constexpr std::int32_t RATE = 48000;
constexpr double CHIP_RATE = 3579545.0 / 72.0;

std::vector<std::int16_t> renderChip(Y8950& chip, double seconds) {
    BandLimitedSynth synth{RATE};
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * RATE));
    for (std::size_t done = 0; done < out.size(); done += 1000) {
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(1000, out.size() - done));
        synth.begin(count);
        chip.run(synth.clockOfSample(synth.state().samples + count), synth);
        synth.finish(std::span(out).subspan(done, static_cast<std::size_t>(count)));
    }
    return out;
}

// Encodes `samples` as Yamaha ADPCM-B nibbles (high nibble first), each nibble the one whose decoded value comes
// nearest, as the chip decodes it.
std::vector<std::uint8_t> encodeAdpcm(const std::vector<double>& samples) {
    static constexpr std::array<int, 8> SCALE{57, 57, 57, 57, 77, 102, 128, 153};
    int value = 0;
    int step = 127;
    std::vector<std::uint8_t> bytes((samples.size() + 1) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        int best = 0;
        int bestValue = 0;
        double bestError = 1e18;
        for (int nibble = 0; nibble < 16; ++nibble) {
            const int difference = ((2 * (nibble & 7) + 1) * step) >> 3;
            const int next = std::clamp(value + ((nibble & 8) != 0 ? -difference : difference), -32768, 32767);
            const double error = std::abs(next - samples[i]);
            if (error < bestError) {
                bestError = error;
                best = nibble;
                bestValue = next;
            }
        }
        value = bestValue;
        step = std::clamp((step * SCALE[static_cast<std::size_t>(best & 7)]) >> 6, 127, 24576);
        bytes[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? best << 4 : best);
    }
    return bytes;
}

// An MSX-AUDIO KSS file whose init writes `sample` into the Y8950's RAM through port $C1 and then plays it in a
// loop at `deltaN`.
std::vector<std::uint8_t> adpcmFile(const std::vector<std::uint8_t>& sample, std::uint16_t deltaN) {
    programs::Z80Asm a(0x4000);
    const auto reg = [&](std::uint8_t r, std::uint8_t v) {
        a.out(0xC0, r);
        a.out(0xC1, v);
    };
    const auto lastUnit = static_cast<std::uint16_t>(sample.size() / Y8950::ADDRESS_UNIT - 1);
    reg(0x07, 0x01);  // reset
    reg(0x07, 0x60);  // record into memory
    reg(0x08, 0x00);
    reg(0x09, 0x00);
    reg(0x0A, 0x00);
    reg(0x0B, static_cast<std::uint8_t>(lastUnit));
    reg(0x0C, static_cast<std::uint8_t>(lastUnit >> 8));
    a.withAddress({0x21}, "sample");  // LD HL,sample
    a.bytes({0x01});                  // LD BC,size
    a.word(static_cast<std::uint16_t>(sample.size()));
    // loop: LD A,0Fh / OUT (C0h),A / LD A,(HL) / OUT (C1h),A / INC HL / DEC BC / LD A,B / OR C / JR NZ,loop
    a.bytes({0x3E, 0x0F, 0xD3, 0xC0, 0x7E, 0xD3, 0xC1, 0x23, 0x0B, 0x78, 0xB1, 0x20, 0xF3});
    reg(0x07, 0x01);
    reg(0x10, static_cast<std::uint8_t>(deltaN));
    reg(0x11, static_cast<std::uint8_t>(deltaN >> 8));
    reg(0x12, 0xFF);  // full volume
    reg(0x07, 0xB0);  // play from memory, repeating
    a.bytes({0xC9});  // init returns
    a.label("play");
    a.bytes({0xC9});
    a.label("sample");
    for (std::uint8_t byte : sample) {
        a.bytes({byte});
    }
    return programs::kssFile(
        {.code = a.finish(), .initAddress = 0x4000, .playAddress = a.address("play"), .deviceFlags = 0x08});
}

TEST(Y8950Test, AnFmToneSoundsAtItsPitch) {
    for (double hz : {220.0, 440.0, 1318.5}) {
        SCOPED_TRACE(hz);
        Y8950 chip;
        chip.reset();
        int block = 0;
        long fnumber = 0;
        for (block = 0; block < 8; ++block) {
            fnumber = std::lround(hz * (1 << 20) / CHIP_RATE / (1 << block));
            if (fnumber < 1024) {
                break;
            }
        }
        // Channel 4: operators at offsets 9 (modulator) and 0Ch (carrier); the organ-like FM of both at
        // multiplier 1, the modulator at a moderate level.
        for (const auto& [r, v] :
             std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0x29, 0x21},
                                                                {0x2C, 0x21},
                                                                {0x49, 0x18},
                                                                {0x4C, 0x00},
                                                                {0x69, 0xF0},
                                                                {0x6C, 0xF0},
                                                                {0x89, 0x0F},
                                                                {0x8C, 0x0F},
                                                                {0xC4, 0x04},
                                                                {0xA4, static_cast<std::uint8_t>(fnumber)}}) {
            chip.write(r, v);
        }
        chip.write(0xB4, static_cast<std::uint8_t>(0x20 | block << 2 | fnumber >> 8));
        const std::vector<std::int16_t> out = renderChip(chip, 1.0);
        const std::span<const std::int16_t> steady = std::span(out).subspan(RATE / 10);
        EXPECT_GT(rms(steady), 1000.0);
        EXPECT_NEAR(fundamentalHz(steady, RATE, hz), hz, hz * 0.005);
        chip.write(0xB4, static_cast<std::uint8_t>(block << 2 | fnumber >> 8));  // key off: release 15
        EXPECT_LT(rms(renderChip(chip, 0.2)), 20.0);
    }
}

TEST(Y8950Test, ASampleTheDriverWroteToRamPlaysAtTheDeltaNRate) {
    // A sine of 32 nibbles a period, 64 periods, played at delta-N 8000h (half a nibble per native sample).
    constexpr int PERIOD = 32;
    std::vector<double> sine(PERIOD * 64);
    for (std::size_t i = 0; i < sine.size(); ++i) {
        sine[i] = 12000.0 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / PERIOD);
    }
    const std::vector<std::uint8_t> sample = encodeAdpcm(sine);
    std::string why;
    std::unique_ptr<MsxMusicMachine> machine = MsxMusicMachine::open(adpcmFile(sample, 0x8000), RATE, why);
    ASSERT_NE(machine, nullptr) << why;
    machine->reset(0);
    std::vector<std::int16_t> out(RATE * 2);
    machine->calculate(out);
    const double expected = CHIP_RATE * 0x8000 / 65536.0 / PERIOD;
    const std::span<const std::int16_t> steady = std::span(out).subspan(RATE / 5);
    EXPECT_NEAR(fundamentalHz(steady, RATE, expected), expected, expected * 0.005);
    EXPECT_GT(rms(steady), 200.0);

    // A state saved while the sample plays carries the RAM: after loading it the machine plays on the same.
    std::vector<std::uint8_t> state(static_cast<std::size_t>(machine->stateSize()));
    EXPECT_GT(state.size(), Y8950::SAMPLE_RAM);
    machine->saveState(state);
    std::vector<std::int16_t> first(RATE);
    machine->calculate(first);
    machine->reset(0);  // clears the sample RAM before the driver writes it again
    machine->loadState(state);
    std::vector<std::int16_t> again(RATE);
    machine->calculate(again);
    EXPECT_EQ(again, first);
}

TEST(Y8950Test, TheRhythmSoundsAndEveryValueOnEveryRegisterAreSafe) {
    Y8950 chip;
    chip.reset();
    for (std::uint8_t offset = 0x10; offset <= 0x15; ++offset) {
        chip.write(static_cast<std::uint8_t>(0x20 + offset), 0x01);
        chip.write(static_cast<std::uint8_t>(0x60 + offset), 0xF4);  // the drums' operators: fast attack
        chip.write(static_cast<std::uint8_t>(0x80 + offset), 0x44);
    }
    chip.write(0xA6, 0x40);
    chip.write(0xB6, 0x09);
    chip.write(0xBD, 0x3F);  // rhythm mode, every drum keyed
    EXPECT_GT(rms(renderChip(chip, 0.2)), 100.0);
    for (int reg = 0; reg < 256; ++reg) {
        for (int value = 0; value < 256; ++value) {
            chip.write(static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value));
            if (value % 32 == 0) {
                chip.sample();
            }
        }
    }
    EXPECT_EQ(renderChip(chip, 0.05).size(), static_cast<std::size_t>(RATE / 20));
}

// LD C,0 / outer: XOR A / inner: OUT (C),A / INC A / JR NZ,inner / INC C / JR NZ,outer / RET: every value out
// of every port.
const std::vector<std::uint8_t> EVERY_PORT_AND_VALUE{0x0E, 0x00, 0xAF, 0xED, 0x79, 0x3C, 0x20,
                                                     0xFB, 0x0C, 0x20, 0xF7, 0xC9, 0xC9};

TEST(FmPortSweepTest, EveryValueOnEveryPortOfBothMachinesIsSafe) {
    std::string why;
    std::unique_ptr<MusicMachine> msx = MsxMusicMachine::open(
        programs::kssFile({.code = EVERY_PORT_AND_VALUE, .playAddress = 0x400C, .deviceFlags = 0x09}), RATE, why);
    ASSERT_NE(msx, nullptr) << why;
    std::vector<std::uint8_t> sgc = shared::music::makeSgc({});
    sgc.resize(0xA0);
    sgc.insert(sgc.end(), EVERY_PORT_AND_VALUE.begin(), EVERY_PORT_AND_VALUE.end());
    sgc[0x0C] = 0x0C;  // play at $040C
    std::unique_ptr<MusicMachine> sega = SegaMusicMachine::open(sgc, RATE, why);
    ASSERT_NE(sega, nullptr) << why;
    for (MusicMachine* machine : {msx.get(), sega.get()}) {
        machine->reset(0);
        std::vector<std::int16_t> out(RATE);
        machine->calculate(out);
        EXPECT_FALSE(machine->stopped()) << "the sweep's init returned";
    }
}

}  // namespace
}  // namespace orv::machines::chips
