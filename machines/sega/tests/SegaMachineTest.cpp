#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/OutputLevel.hpp"
#include "machines/chips/Sn76489.hpp"
#include "machines/fixtures/FmTesting.hpp"
#include "machines/fixtures/GmeReference.hpp"
#include "machines/fixtures/KssPrograms.hpp"
#include "machines/sega/SegaMusicMachine.hpp"
#include "machines/vgm/VgmMachine.hpp"
#include "shared/music/PcmAnalysis.hpp"
#include "shared/music/SgcMaker.hpp"
#include "shared/music/VgmMaker.hpp"

namespace orv::machines::sega {
namespace {

using namespace orv::machines::z80;
using namespace orv::machines::chips;
using namespace orv::machines::driver;
using namespace orv::machines::vgm;

using namespace fmtesting;

constexpr std::int32_t RATE = 48000;
constexpr double CLOCK = 3579545.0;

std::vector<std::int16_t> renderPsg(Sn76489& psg, BandLimitedSynth& synth, double seconds) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * RATE));
    for (std::size_t done = 0; done < out.size(); done += 1000) {
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(1000, out.size() - done));
        synth.begin(count);
        psg.run(synth.clockOfSample(synth.state().samples + count), synth);
        synth.finish(std::span(out).subspan(done, static_cast<std::size_t>(count)));
    }
    return out;
}

struct PsgRig {
    Sn76489 psg;
    BandLimitedSynth synth{RATE};
    PsgRig() {
        psg.reset();
        synth.begin(RATE);  // room for the deltas of writes made before a render
    }
    void write(std::uint8_t value) { psg.write(value, synth.clockOfSample(synth.state().samples), synth); }
    void tone(int period, int attenuation) {
        write(static_cast<std::uint8_t>(0x80 | (period & 15)));
        write(static_cast<std::uint8_t>(period >> 4));
        write(static_cast<std::uint8_t>(0x90 | attenuation));
    }
    std::vector<std::int16_t> render(double seconds) { return renderPsg(psg, synth, seconds); }
};

TEST(Sn76489Test, ToneSoundsAtClockOverThirtyTwoTimesThePeriodAndAttenuatesTwoDecibelsAStep) {
    for (int period : {2, 127, 254, 1023}) {
        SCOPED_TRACE(period);
        PsgRig rig;
        rig.tone(period, 0);
        const std::vector<std::int16_t> out = rig.render(0.5);
        const double hz = CLOCK / (32.0 * period);
        if (hz < RATE / 2.5) {
            EXPECT_NEAR(fundamentalHz(out, RATE, hz), hz, hz * 0.005);
        } else {
            EXPECT_LT(rms(std::span(out).subspan(RATE / 5)), 300.0)
                << "a tone above the output's band is filtered, not folded back";
        }
    }
    std::vector<double> levels;
    for (int attenuation : {0, 3, 6}) {
        PsgRig rig;
        rig.tone(254, attenuation);
        levels.push_back(rms(rig.render(0.3)));
    }
    EXPECT_NEAR(20 * std::log10(levels[0] / levels[1]), 6.0, 0.3);
    EXPECT_NEAR(20 * std::log10(levels[1] / levels[2]), 6.0, 0.3);
    PsgRig off;
    off.tone(254, 15);
    EXPECT_LT(rms(off.render(0.2)), 1.0);
}

TEST(Sn76489Test, NoiseIsWhiteOrPeriodicAndTheGameGearStereoByteHalvesAOneSidedChannel) {
    PsgRig white;
    white.write(0xE4);  // white noise at clock / 512
    white.write(0xF0);
    const std::vector<std::int16_t> hiss = white.render(0.5);
    EXPECT_GT(rms(hiss), 1000.0);
    PsgRig periodic;
    periodic.write(0xE0);  // periodic noise: one bit going round the 16-bit register
    periodic.write(0xF0);
    const std::vector<std::int16_t> buzz = periodic.render(0.5);
    EXPECT_GT(distance(spectrum(hiss, RATE), spectrum(buzz, RATE)), 0.1);

    PsgRig both;
    both.tone(254, 0);
    PsgRig left;
    left.tone(254, 0);
    left.psg.writeStereo(0x10, 0, left.synth);  // channel 0 on the left only
    EXPECT_NEAR(20 * std::log10(rms(both.render(0.3)) / rms(left.render(0.3))), 6.0, 0.3);
}

// An SGC file with three 16 KiB banks after the first; bank k holds a PSG period in its first two bytes. Song n
// maps bank n + 1 into $8000 through $FFFF and plays the period it finds there.
// The first second of the VGM file on our player (empty when it cannot open it).
std::vector<std::int16_t> firstSecondOfVgm(const std::vector<std::uint8_t>& file) {
    std::string why;
    std::unique_ptr<VgmMachine> machine = VgmMachine::open(file, RATE, why);
    EXPECT_NE(machine, nullptr) << why;
    if (machine == nullptr) {
        return {};
    }
    machine->reset(0);
    std::vector<std::int16_t> out(RATE);
    machine->calculate(out);
    return out;
}

std::vector<std::uint8_t> bankedSgc(bool fmOnly) {
    std::vector<std::uint8_t> file = shared::music::makeSgc({.songCount = 3});
    file.resize(0xA0);
    programs::Z80Asm a(0x0400);
    a.bytes({0x3C, 0x32, 0xFF, 0xFF});                                // INC A / LD (FFFFh),A
    a.bytes({0x2A, 0x00, 0x80});                                      // LD HL,(8000h)
    a.bytes({0x7D, 0xE6, 0x0F, 0xF6, 0x80, 0xD3, 0x7F});              // LD A,L / AND 0Fh / OR 80h / OUT (7Fh),A
    a.bytes({0x7D, 0x1F, 0x1F, 0x1F, 0x1F, 0xE6, 0x0F});              // LD A,L / RRA x4 / AND 0Fh
    a.bytes({0x6F, 0x7C, 0x87, 0x87, 0x87, 0x87, 0xB5, 0xD3, 0x7F});  // LD L,A / LD A,H / ADD A,A x4 / OR L / OUT
    a.out(0x7F, 0x90);
    if (fmOnly) {
        a.out(0xF2, 0x01);
    }
    a.bytes({0xC9});
    a.label("play");
    a.bytes({0xC9});
    std::vector<std::uint8_t> code = a.finish();
    file[0x0A] = 0x00;
    file[0x0B] = 0x04;  // init at $0400
    file[0x0C] = static_cast<std::uint8_t>(a.address("play"));
    file[0x0D] = static_cast<std::uint8_t>(a.address("play") >> 8);
    std::vector<std::uint8_t> image(4 * 0x4000 - 0x400, 0);
    std::copy(code.begin(), code.end(), image.begin());
    for (int bank = 1; bank <= 3; ++bank) {
        const int period = 100 * bank;
        image[static_cast<std::size_t>(bank * 0x4000 - 0x400)] = static_cast<std::uint8_t>(period);
        image[static_cast<std::size_t>(bank * 0x4000 - 0x400 + 1)] = static_cast<std::uint8_t>(period >> 8);
    }
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

TEST(SegaMusicMachineTest, EachSongPlaysTheToneOfTheBankItMapsAndPortF2MutesThePsg) {
    const std::vector<std::uint8_t> file = bankedSgc(false);
    std::string why;
    std::unique_ptr<SegaMusicMachine> machine = SegaMusicMachine::open(file, RATE, why);
    ASSERT_NE(machine, nullptr) << why;
    for (int song = 0; song < 3; ++song) {
        SCOPED_TRACE(song);
        machine->reset(song);
        std::vector<std::int16_t> out(RATE / 2);
        machine->calculate(out);
        const double hz = CLOCK / (32.0 * 100 * (song + 1));
        EXPECT_NEAR(fundamentalHz(std::span(out).subspan(RATE / 10), RATE, hz), hz, hz * 0.005);
    }
    std::unique_ptr<SegaMusicMachine> fmOnly = SegaMusicMachine::open(bankedSgc(true), RATE, why);
    fmOnly->reset(0);
    std::vector<std::int16_t> out(RATE / 2);
    fmOnly->calculate(out);
    EXPECT_LT(rms(std::span(out).subspan(RATE / 10)), 1.0);
}

// An SGC file's low end is the MSX machine's: a step of the SN76489's output (channel 0 at period 0 holds it high)
// dies away as the synthesis with the MSX's high-pass lets the same step die, to 1/e of its top within 10 % of the
// synthesis's time (about 2.6 ms at 48 kHz; the 8 Hz high-pass SGC files had took some 20 ms).
TEST(SegaMusicMachineTest, AStepDiesAwayAsOnTheMsx) {
    std::vector<std::uint8_t> file = shared::music::makeSgc({});
    ASSERT_EQ(file[0xA0], 0x3E);  // LD A, the latch byte of channel 0's period
    file[0xA1] = 0x80;
    file[0xA5] = 0x00;
    std::string why;
    std::unique_ptr<SegaMusicMachine> machine = SegaMusicMachine::open(file, RATE, why);
    ASSERT_NE(machine, nullptr) << why;
    machine->reset(0);
    std::vector<std::int16_t> ours(RATE / 10);
    machine->calculate(ours);

    BandLimitedSynth synth(RATE, BandLimitedSynth::MSX_BASS_HZ);
    std::vector<std::int16_t> msx(RATE / 10);
    synth.begin(static_cast<std::int32_t>(msx.size()));
    synth.addDelta(0, Sn76489::FULL_SCALE);
    synth.finish(msx);

    const auto fallTime = [](const std::vector<std::int16_t>& out) {
        const auto top = std::max_element(out.begin(), out.end());
        const auto below = std::find_if(top, out.end(), [&top](std::int16_t s) { return s < *top / std::exp(1.0); });
        return static_cast<double>(std::distance(top, below));
    };
    const double msxFall = fallTime(msx);
    EXPECT_NEAR(fallTime(ours), msxFall, msxFall * 0.1);
    EXPECT_LT(msxFall, RATE / 300.0);
    EXPECT_GT(*std::max_element(ours.begin(), ours.end()), Sn76489::FULL_SCALE * 9 / 10);
}

TEST(SegaMusicMachineTest, RefusesWhatItCannotPlay) {
    std::vector<std::uint8_t> tooBig = shared::music::makeSgc({});
    tooBig[0x08] = 0x00;
    tooBig[0x09] = 0xFF;  // load at $FF00 of a ColecoVision: the data runs past 64 KiB
    tooBig[0x28] = 2;
    tooBig.resize(0xA0 + 0x200, 0);
    std::string why;
    EXPECT_EQ(SegaMusicMachine::open(tooBig, RATE, why), nullptr);
    EXPECT_EQ(why, "The SGC file's data does not fit the machine's memory");
    EXPECT_EQ(SegaMusicMachine::open(shared::music::makeSgc({}), 100, why), nullptr);
    EXPECT_EQ(why, "The Sega machine cannot play at this sample rate");
}

TEST(SegaMusicMachineTest, ALoadedStateGoesOnSampleForSampleOnEveryMachine) {
    std::string why;
    std::vector<std::unique_ptr<MusicMachine>> machines;
    machines.push_back(SegaMusicMachine::open(shared::music::makeSgc({.fm = true}), RATE, why));
    machines.push_back(
        SegaMusicMachine::open(shared::music::makeSgc({.system = shared::music::SgcSystem::GAME_GEAR}), RATE, why));
    machines.push_back(VgmMachine::open(
        shared::music::makeVgm({.seconds = 5, .fmChip = shared::music::VgmFmChip::YM2413, .fmTone = true}), RATE, why));
    for (std::unique_ptr<MusicMachine>& machine : machines) {
        ASSERT_NE(machine, nullptr);
        machine->reset(0);
        std::vector<std::int16_t> lead(RATE);
        machine->calculate(lead);
        std::vector<std::uint8_t> state(static_cast<std::size_t>(machine->stateSize()));
        machine->saveState(state);
        std::vector<std::int16_t> first(2 * RATE);
        machine->calculate(first);
        machine->loadState(state);
        std::vector<std::int16_t> second(2 * RATE);
        machine->calculate(second);
        EXPECT_EQ(first, second);
        EXPECT_GT(rms(first), 500.0);
    }
}

TEST(VgmMachineTest, EachChipRunsAtTheClockTheHeaderGivesIt) {
    constexpr std::uint32_t PAL = 3546893;
    for (bool fm : {false, true}) {
        SCOPED_TRACE(fm);
        std::vector<std::uint8_t> file =
            shared::music::makeVgm({.frequencyHz = 440.0, .fmChip = shared::music::VgmFmChip::YM2413, .fmTone = fm});
        for (std::size_t at : {0x0C, 0x10}) {
            for (std::size_t i = 0; i < 4; ++i) {
                file[at + i] = static_cast<std::uint8_t>(PAL >> (8 * i));
            }
        }
        const std::vector<std::int16_t> out = firstSecondOfVgm(file);
        ASSERT_EQ(out.size(), std::size_t{RATE});
        // The maker's tone for 440 Hz on an NTSC clock: SN76489 period 254, or YM2413 block 4 and number 290.
        const double ntsc = fm ? 290.0 * 16 * (CLOCK / 72) / (1 << 19) : CLOCK / (32.0 * 254);
        const double hz = ntsc * PAL / CLOCK;
        EXPECT_NEAR(fundamentalHz(std::span(out).subspan(RATE / 5), RATE, hz), hz, hz * 0.002);
    }
}

// An MSX FM rip: the YM2413 and the AY-3-8910 both play, the AY at the clock its header gives (the MSX's, or
// another); a file that writes to a chip we do not have is refused, naming it, and one that only gives such a chip
// a clock plays.
TEST(VgmMachineTest, PlaysTheAy8910BesideTheYm2413AndRefusesAFileWritingToAChipItLacks) {
    using shared::music::VgmFmChip;
    using shared::music::VgmStream;
    // AY tone A at `period` on full volume, the YM2413's channel 0 on the organ at about 220 Hz, `seconds` long.
    const auto rip = [](std::uint16_t period, bool fm, std::vector<std::uint8_t> extra = {}) {
        VgmStream stream;
        for (const auto& [reg, value] :
             std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0, static_cast<std::uint8_t>(period)},
                                                                {1, static_cast<std::uint8_t>(period >> 8)},
                                                                {7, 0xBE},
                                                                {8, 15}}) {
            stream.commands.insert(stream.commands.end(), {0xA0, reg, value});
        }
        if (fm) {
            stream.commands.insert(stream.commands.end(), {0x51, 0x30, 0x80, 0x51, 0x10, 0x20, 0x51, 0x20, 0x17});
        }
        stream.commands.insert(stream.commands.end(), extra.begin(), extra.end());
        stream.commands.insert(stream.commands.end(), {0x61, 0x44, 0xAC, 0x61, 0x44, 0xAC});  // 2 s
        stream.totalSamples = 2 * 44100;
        return shared::music::makeVgm({.fmChip = VgmFmChip::YM2413, .version = 0x151, .sn76489 = false, .ay8910 = true},
                                      stream);
    };
    for (const std::uint32_t ayClock : {1789772U, 2000000U}) {
        SCOPED_TRACE(ayClock);
        std::vector<std::uint8_t> file = rip(112, true);
        for (std::size_t i = 0; i < 4; ++i) {
            file[0x74 + i] = static_cast<std::uint8_t>(ayClock >> (8 * i));
        }
        const std::vector<std::int16_t> out = firstSecondOfVgm(file);
        ASSERT_EQ(out.size(), std::size_t{RATE});
        const double ayHz = ayClock / (16.0 * 112);
        EXPECT_NEAR(fundamentalHz(std::span(out).subspan(RATE / 5), RATE, ayHz), ayHz, ayHz * 0.002);
        EXPECT_GT(rms(out), 500.0);
    }
    struct Refused {
        const char* name;
        std::vector<std::uint8_t> extra;
        const char* chip;
    };
    const std::vector<Refused> refused{
        {"YM2612 writes", {0x52, 0x28, 0xF0}, "YM2612"},
        {"YM2151 writes", {0x54, 0x08, 0x78}, "YM2151"},
        {"a second AY", {0xA0, 0x88, 0x0F}, "a second AY-3-8910"},
        {"the K054539", {0xD3, 0x00, 0x00, 0x10}, "K054539"},
        {"a second SN76489", {0x30, 0x9F}, "a second SN76489"},
        {"a second SN76489's stereo byte", {0x3F, 0xF0}, "a second SN76489"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        std::string why;
        EXPECT_EQ(VgmMachine::open(rip(112, false, r.extra), RATE, why), nullptr);
        EXPECT_EQ(why, std::string("The VGM file needs a sound chip this player does not have: ") + r.chip);
    }
    std::vector<std::uint8_t> clockOnly = shared::music::makeVgm({.fmChip = VgmFmChip::YM2151});
    std::string why;
    EXPECT_NE(VgmMachine::open(clockOnly, RATE, why), nullptr) << why;
}

// An MSX VGM with the SCC beside the AY, or with the Y8950 (MSX-AUDIO): each chip plays its part from the VGM's
// commands (the SCC through its ports: waves, periods, volumes, enable, and the SCC-I's waves; the Y8950 through its
// registers, and its sample memory from a data block). A clock the MSX's chip cannot run at is refused, naming it.
TEST(VgmMachineTest, PlaysTheSccAndTheY8950FromVgmCommands) {
    using shared::music::VgmStream;
    const auto second = [](std::vector<std::uint8_t> writes) {
        VgmStream stream;
        stream.commands = std::move(writes);
        stream.commands.insert(stream.commands.end(), {0x61, 0x44, 0xAC});  // 1 s
        stream.totalSamples = 44100;
        return stream;
    };
    // SCC channel `channel` on a square wave at period 253 (3,579,545 / (32 * 254): 440.4 Hz), full volume, its wave
    // written through `wavePort` (0: the SCC's, shared by the fourth and fifth channels; 4: the SCC-I's own).
    const auto sccSquare = [](std::uint8_t channel, std::uint8_t wavePort) {
        std::vector<std::uint8_t> w{0xA0, 0x07, 0xBF};  // the AY silent
        for (std::uint8_t i = 0; i < 32; ++i) {
            w.insert(w.end(),
                     {0xD2, wavePort,
                      static_cast<std::uint8_t>(32 * (wavePort == 4 ? channel : std::min<int>(channel, 3)) + i),
                      static_cast<std::uint8_t>(i < 16 ? 0x7F : 0x80)});
        }
        w.insert(w.end(), {0xD2, 1, static_cast<std::uint8_t>(2 * channel), 253, 0xD2, 1,
                           static_cast<std::uint8_t>(2 * channel + 1), 0, 0xD2, 2, channel, 15, 0xD2, 3, 0,
                           static_cast<std::uint8_t>(1 << channel)});
        return w;
    };
    const std::vector<std::uint8_t> y8950Sine = shared::music::y8950ToneCommands(440.0);
    const shared::music::VgmOptions withScc{.version = 0x161, .sn76489 = false, .ay8910 = true, .k051649 = true};
    const shared::music::VgmOptions withY8950{.version = 0x151, .sn76489 = false, .y8950 = true};
    struct Played {
        const char* name;
        std::vector<std::uint8_t> file;
        double hz;
    };
    const std::vector<Played> played{
        {"SCC channel 1", shared::music::makeVgm(withScc, second(sccSquare(0, 0))), 440.4},
        {"SCC channel 5 on the fourth wave", shared::music::makeVgm(withScc, second(sccSquare(4, 0))), 440.4},
        {"SCC-I channel 5 on its own wave", shared::music::makeVgm(withScc, second(sccSquare(4, 4))), 440.4},
        {"Y8950", shared::music::makeVgm(withY8950, second(y8950Sine)), 440.0},
    };
    for (const Played& p : played) {
        SCOPED_TRACE(p.name);
        const std::vector<std::int16_t> out = firstSecondOfVgm(p.file);
        ASSERT_EQ(out.size(), std::size_t{RATE});
        EXPECT_NEAR(fundamentalHz(std::span(out).subspan(RATE / 5), RATE, p.hz), p.hz, p.hz * 0.005);
        EXPECT_GT(rms(out), 500.0);
    }

    // The Y8950's sample memory from a data block (type 88h): alternating full steps up and down, played by its ADPCM
    // unit at full volume, sound five times louder than the zeros of the memory without the block (a drift).
    std::vector<std::uint8_t> block{0x67, 0x66, 0x88};
    const std::uint32_t bytes = 4096;
    for (const std::uint32_t field : {bytes + 8, std::uint32_t{256 * 1024}, std::uint32_t{0}}) {
        for (int i = 0; i < 4; ++i) {
            block.push_back(static_cast<std::uint8_t>(field >> (8 * i)));
        }
    }
    block.resize(block.size() + bytes, 0x7F);
    std::vector<std::uint8_t> adpcm;
    for (const auto& [reg, value] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0x09, 0},
                                                                                       {0x0A, 0},
                                                                                       {0x0B, 0xFF},
                                                                                       {0x0C, 0x03},
                                                                                       {0x10, 0x00},
                                                                                       {0x11, 0x40},
                                                                                       {0x12, 0xFF},
                                                                                       {0x07, 0x80}}) {
        adpcm.insert(adpcm.end(), {0x5C, reg, value});
    }
    std::vector<std::uint8_t> blockThenAdpcm = block;
    blockThenAdpcm.insert(blockThenAdpcm.end(), adpcm.begin(), adpcm.end());
    const double fromBlock = rms(firstSecondOfVgm(shared::music::makeVgm(withY8950, second(blockThenAdpcm))));
    const double fromEmpty = rms(firstSecondOfVgm(shared::music::makeVgm(withY8950, second(adpcm))));
    EXPECT_GT(fromBlock, 3 * fromEmpty);

    struct Refused {
        const char* name;
        std::size_t clockAt;
        std::uint32_t clockHz;
        shared::music::VgmOptions options;
        const char* sentence;
    };
    const std::vector<Refused> refused{
        {"an SCC at 1.5 MHz", 0x9C, 1500000, withScc,
         "The VGM file needs a sound chip this player does not have: SCC at 1500000 Hz"},
        {"a Y8950 at 4 MHz", 0x58, 4000000, withY8950,
         "The VGM file needs a sound chip this player does not have: Y8950 at 4000000 Hz"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        std::vector<std::uint8_t> file = shared::music::makeVgm(r.options, second({}));
        for (std::size_t i = 0; i < 4; ++i) {
            file[r.clockAt + i] = static_cast<std::uint8_t>(r.clockHz >> (8 * i));
        }
        std::string why;
        EXPECT_EQ(VgmMachine::open(file, RATE, why), nullptr);
        EXPECT_EQ(why, r.sentence);
    }
}

// The same SN76489-only VGM on our player and on game-music-emu's: the same level, tone by tone and for the noise.
TEST(VgmMachineTest, TheSn76489IsAsLoudAsGameMusicEmusWithinHalfADecibel) {
    const auto gmeRender = [](const std::vector<std::uint8_t>& file) { return gmereference::firstSecond(file, RATE); };
    for (const double hz : {220.0, 440.0, 1000.0}) {
        SCOPED_TRACE(hz);
        const std::vector<std::uint8_t> file = shared::music::makeVgm({.frequencyHz = hz, .seconds = 2});
        const std::vector<std::int16_t> ours = firstSecondOfVgm(file);
        ASSERT_EQ(ours.size(), std::size_t{RATE});
        const std::vector<std::int16_t> theirs = gmeRender(file);
        const double oursRms = shared::music::measurePcm(std::span(ours).subspan(RATE / 5), 1, RATE).rms;
        const double theirRms = shared::music::measurePcm(std::span(theirs).subspan(2 * RATE / 5), 2, RATE).rms;
        EXPECT_NEAR(20 * std::log10(oursRms / theirRms), 0.0, 0.5) << oursRms << " vs " << theirRms;
    }
}

// With the YM2413 beside it the SN76489 keeps the Master System's balance with the FM tone (the makers' FM sine
// against their SN76489 square, both at full level: BALANCE_DB), each chip at its own share of the mix.
TEST(VgmMachineTest, TheYm2413AndTheSn76489KeepTheirBalance) {
    constexpr double BALANCE_DB = 2.20;
    const auto levelDb = [](bool fm) {
        const std::vector<std::int16_t> out = firstSecondOfVgm(
            shared::music::makeVgm({.frequencyHz = 440.0, .fmChip = shared::music::VgmFmChip::YM2413, .fmTone = fm}));
        return out.empty() ? 0.0 : 20 * std::log10(rms(std::span(out).subspan(RATE / 5)));
    };
    const double fm = levelDb(true);
    const double sn = levelDb(false);
    EXPECT_NEAR(fm - sn, BALANCE_DB, 0.5);
}

TEST(VgmMachineTest, StopsAtTheEndOfAFileThatDoesNotLoop) {
    std::string why;
    std::unique_ptr<VgmMachine> machine =
        VgmMachine::open(shared::music::makeVgm({.seconds = 1, .fmChip = shared::music::VgmFmChip::YM2413}), RATE, why);
    ASSERT_NE(machine, nullptr);
    machine->reset(0);
    std::vector<std::int16_t> out(RATE / 2);
    machine->calculate(out);
    EXPECT_FALSE(machine->stopped());
    machine->calculate(out);
    machine->calculate(out);
    EXPECT_TRUE(machine->stopped());
}

// A VGM that keeps every SN76489 generator busy: three tones changing period and attenuation (15 and period 0
// among them) and the noise going through its eight modes, 20 times a second; with `fm` beside the YM2413, which
// leaves the SN76489 at its own level.
std::vector<std::uint8_t> busySn76489Vgm(bool fm) {
    shared::music::VgmStream stream;
    std::vector<std::uint8_t>& c = stream.commands;
    const auto write = [&c](int value) { c.insert(c.end(), {0x50, static_cast<std::uint8_t>(value)}); };
    for (int n = 0; n < 40; ++n) {
        for (int ch = 0; ch < 3; ++ch) {
            const int period = n % 11 == ch ? 0 : 60 + (n * 37 + ch * 101) % 900;
            write(0x80 | ch << 5 | (period & 15));
            write(period >> 4);
            write(0x90 | ch << 5 | (n + 5 * ch) % 16);
        }
        write(0xE0 | n % 8);
        write(0xF0 | n % 5);
        c.insert(c.end(), {0x61, static_cast<std::uint8_t>(2205 & 0xFF), static_cast<std::uint8_t>(2205 >> 8)});
    }
    stream.totalSamples = 40 * 2205;
    return shared::music::makeVgm({.fmChip = fm ? shared::music::VgmFmChip::YM2413 : shared::music::VgmFmChip::NONE},
                                  stream);
}

// The SN76489's samples on a busy file, recorded before its speed work, in calls of 1,000 frames (and again when
// the limiter came: three of its samples lie past -1 dBFS). Beside the YM2413 the SN76489 keeps its share, and the
// mix plays at the Master System's FM level: the same sound that much lower (recorded again when the level came).
TEST(VgmMachineTest, TheSn76489GivesTheSamplesItGaveBefore) {
    std::vector<double> levels;
    for (const auto& [fm, checksum] :
         {std::pair{false, 7726788504396538074ULL}, std::pair{true, 13775616746979824076ULL}}) {
        SCOPED_TRACE(fm);
        std::string why;
        std::unique_ptr<VgmMachine> machine = VgmMachine::open(busySn76489Vgm(fm), RATE, why);
        ASSERT_NE(machine, nullptr) << why;
        machine->reset(0);
        std::vector<std::int16_t> out(2 * RATE);
        for (std::size_t done = 0; done < out.size(); done += 1000) {
            machine->calculate(std::span(out).subspan(done, std::min<std::size_t>(1000, out.size() - done)));
        }
        EXPECT_GT(rms(out), 200.0);
        EXPECT_EQ(fingerprintOf({reinterpret_cast<const std::uint8_t*>(out.data()), 2 * out.size()}), checksum);
        levels.push_back(20 * std::log10(rms(out)));
    }
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_NEAR(levels[1] - levels[0], chips::level::decibelsOf(chips::level::MASTER_SYSTEM_FM), 0.05);
}

}  // namespace
}  // namespace orv::machines::sega
