// How loud the machines play and what they do with a sum past full scale: FM music at the balance of reference renders
// of it, the PSG and the SCC at their own levels beside it, the whole mix at the MSX's output level, at which real
// songs fit under the limiter's knee (-1 dBFS).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/OutputLevel.hpp"
#include "machines/chips/Psg.hpp"
#include "machines/fixtures/FmTesting.hpp"
#include "machines/msx/MsxMusicMachine.hpp"
#include "machines/vgm/VgmMachine.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/VgmMaker.hpp"

namespace orv::machines::msx {
namespace {

using shared::music::KssChips;
using shared::music::VgmFmChip;

constexpr std::int32_t RATE = 44100;

struct Stereo {
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> right;
};

Stereo render(driver::MusicMachine& machine, int seconds) {
    Stereo out{std::vector<std::int16_t>(static_cast<std::size_t>(seconds) * RATE),
               std::vector<std::int16_t>(static_cast<std::size_t>(seconds) * RATE)};
    for (std::size_t done = 0; done < out.left.size(); done += 1024) {
        const std::size_t n = std::min<std::size_t>(1024, out.left.size() - done);
        machine.calculate(std::span(out.left).subspan(done, n), std::span(out.right).subspan(done, n));
    }
    return out;
}

std::unique_ptr<driver::MusicMachine> openMachine(const std::vector<std::uint8_t>& file, bool vgm) {
    std::string why;
    std::unique_ptr<driver::MusicMachine> machine;
    if (vgm) {
        machine = vgm::VgmMachine::open(file, RATE, why);
    } else {
        machine = MsxMusicMachine::open(file, RATE, why);
    }
    EXPECT_NE(machine, nullptr) << why;
    return machine;
}

long fullScaleFrames(const Stereo& out) {
    const auto full = [](std::int16_t s) { return s == 32767 || s == -32768; };
    long frames = 0;
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        frames += full(out.left[i]) || full(out.right[i]) ? 1 : 0;
    }
    return frames;
}

std::vector<std::uint8_t> realMusic(const std::string& name) {
    std::ifstream in(std::filesystem::path(ORV_REAL_MUSIC_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An MSX-MUSIC song made by others with its PSG part plays at the level reference renders of it have, less the MSX's
// output level (within 3 dB: the mix's old headroom for every channel of every chip at full level put it 20 dB
// low), and fits: at full level 0.5 % of its samples went past the limiter's knee, at the MSX's level none of its
// first minute does.
TEST(MixLevelTest, ARealMsxMusicSongPlaysAtTheReferencesBalanceAndFitsUnderTheLimiter) {
    const std::vector<std::uint8_t> file = realMusic("mgs_psg_fm.kss");
    ASSERT_FALSE(file.empty());
    std::unique_ptr<driver::MusicMachine> machine = openMachine(file, false);
    ASSERT_NE(machine, nullptr);
    machine->reset(0);
    const Stereo out = render(*machine, 60);
    EXPECT_NEAR(fmtesting::medianSecondLevelDb(std::span(out.left).first(30 * RATE),
                                               std::span(out.right).first(30 * RATE), RATE),
                -12.7 + chips::level::decibelsOf(chips::level::MSX), 3.0);
    const auto loudest = std::max_element(out.left.begin(), out.left.end(),
                                          [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
    EXPECT_LE(std::abs(*loudest), chips::LIMIT_KNEE) << "a peak went through the limiter";
    EXPECT_GT(std::abs(*loudest), chips::LIMIT_KNEE / 2) << "the song's peaks come within 6 dB of the knee";
}

// The YM2413 plays at the MSX's share wherever no SN76489 sits beside it: the makers' FM tone in a VGM file of the
// YM2413 alone (as MSX FM rips are) sounds as loud as in an MSX-MUSIC KSS file, and the PSG beside the FM chip
// plays at the level it has alone.
TEST(MixLevelTest, TheYm2413AloneInAVgmFileAndThePsgBesideItPlayAtTheMsxLevels) {
    const auto levelDb = [](const std::vector<std::uint8_t>& file, bool vgm) {
        std::unique_ptr<driver::MusicMachine> machine = openMachine(file, vgm);
        machine->reset(0);
        const Stereo out = render(*machine, 2);
        return 20 * std::log10(fmtesting::rms(std::span(out.left).subspan(RATE / 2)));
    };
    const double kss = levelDb(shared::music::makeKss({.frequencyHz = 440.0, .chips = KssChips::MSX_MUSIC}), false);
    const double vgm = levelDb(
        shared::music::makeVgm({.frequencyHz = 440.0, .fmChip = VgmFmChip::YM2413, .fmTone = true, .sn76489 = false}),
        true);
    EXPECT_NEAR(vgm, kss, 0.1);
    const double psgAlone = levelDb(shared::music::makeKss({.frequencyHz = 440.0}), false);
    const double psgBesideFm =
        levelDb(shared::music::makeKss({.frequencyHz = 440.0, .chips = KssChips::PSG_AND_MSX_MUSIC}), false);
    EXPECT_NEAR(psgBesideFm, psgAlone, 0.01);
}

// An MSX VGM file of the AY alone, its three channels in step at full amplitude: three times the PSG's full scale
// (63,750) goes into the mix, which the MSX's output level brings under the limiter's knee; no frame clips.
TEST(MixLevelTest, AnAyVgmFileWithThreeChannelsAtFullAmplitudeDoesNotClip) {
    shared::music::VgmStream stream;
    std::vector<std::uint8_t>& c = stream.commands;
    const auto write = [&c](int reg, int value) {
        c.insert(c.end(), {0xA0, static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value)});
    };
    for (int channel = 0; channel < 3; ++channel) {
        write(2 * channel, 254);  // 440 Hz
        write(2 * channel + 1, 0);
        write(8 + channel, 15);
    }
    write(7, 0x38);  // the three tones on, no noise
    for (int second = 0; second < 2; ++second) {
        c.insert(c.end(), {0x61, 44100 & 0xFF, 44100 >> 8});
    }
    stream.totalSamples = 2 * 44100;
    const std::vector<std::uint8_t> file =
        shared::music::makeVgm({.version = 0x151, .sn76489 = false, .ay8910 = true}, stream);
    std::unique_ptr<driver::MusicMachine> machine = openMachine(file, true);
    ASSERT_NE(machine, nullptr);
    machine->reset(0);
    const Stereo out = render(*machine, 2);
    EXPECT_EQ(fullScaleFrames(out), 0);
    const auto [low, high] = std::minmax_element(out.left.begin(), out.left.end());
    EXPECT_LE(std::max(-*low, +*high), chips::LIMIT_KNEE);
    const double level = std::pow(10.0, chips::level::decibelsOf(chips::level::MSX) / 20);
    EXPECT_GT(fmtesting::rms(out.left), 3 * chips::Psg::FULL_SCALE / 2 / 2.0 * level) << "the channels still sum";
    EXPECT_GT(*high, 3 * chips::Psg::FULL_SCALE / 2 * level) << "the channels still sum";
}

// A VGM file plays at the output level of the chips its header clocks: an AY square wave at full amplitude (the PSG's
// full scale from peak to peak) at the MSX's level whichever other chips of the MSX the header names beside it.
TEST(MixLevelTest, AnAyVgmFilePlaysAtTheMsxLevelWhicheverMsxChipsItsHeaderClocks) {
    shared::music::VgmStream stream;
    std::vector<std::uint8_t>& c = stream.commands;
    const auto write = [&c](int reg, int value) {
        c.insert(c.end(), {0xA0, static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value)});
    };
    write(0, 254);  // 440 Hz on channel A
    write(1, 0);
    write(8, 15);
    write(7, 0x3E);
    c.insert(c.end(), {0x61, 44100 & 0xFF, 44100 >> 8});
    stream.totalSamples = 44100;
    struct Case {
        const char* name;
        shared::music::VgmOptions options;
    };
    const std::vector<Case> cases{
        {"AY alone", {.version = 0x161, .sn76489 = false, .ay8910 = true}},
        {"AY and SCC", {.version = 0x161, .sn76489 = false, .ay8910 = true, .k051649 = true}},
        {"AY and Y8950", {.version = 0x161, .sn76489 = false, .ay8910 = true, .y8950 = true}},
        {"AY and YM2413", {.fmChip = VgmFmChip::YM2413, .version = 0x161, .sn76489 = false, .ay8910 = true}},
    };
    const double expected = 20 * std::log10(chips::Psg::FULL_SCALE / 2.0) + chips::level::decibelsOf(chips::level::MSX);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<driver::MusicMachine> machine = openMachine(shared::music::makeVgm(k.options, stream), true);
        ASSERT_NE(machine, nullptr);
        machine->reset(0);
        const Stereo out = render(*machine, 1);
        EXPECT_NEAR(20 * std::log10(fmtesting::rms(std::span(out.left).subspan(RATE / 2))), expected, 0.3);
    }
}

}  // namespace
}  // namespace orv::machines::msx
