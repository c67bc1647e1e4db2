// How loud the machines play and what they do with a sum past full scale: FM music at the balance of reference renders
// of it, the PSG and the SCC at their own levels beside it, the whole mix at the output level of the chips the file
// asks for, at which real songs fit under the limiter's knee (-1 dBFS).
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
#include "machines/msx/GmeKssMachine.hpp"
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
// FM output level (within 3 dB: the mix's old headroom for every channel of every chip at full level put it 20 dB
// low), and fits: at full level 0.5 % of its samples went past the limiter's knee, at the FM level none of its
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
                -12.7 + chips::level::decibelsOf(chips::level::MSX_FM), 3.0);
    const auto loudest = std::max_element(out.left.begin(), out.left.end(),
                                          [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
    EXPECT_LE(std::abs(*loudest), chips::LIMIT_KNEE) << "a peak went through the limiter";
    EXPECT_GT(std::abs(*loudest), chips::LIMIT_KNEE / 2) << "the song's peaks come within 6 dB of the knee";
}

// A real song of the AY and the SCC, as a VGM rip and as a KSS file that replays the rip's writes frame by frame,
// plays at the level its chips' mix needs: no sample of its first 30 s past the limiter's knee, its peaks within
// 3 dB of it in either file, and the KSS file within 1.5 dB of game-music-emu's level for it (at the PSG and SCC
// mix's old level, 4 dB down, it played 2.4 dB under game-music-emu; at the FM mix's, 6 dB under).
TEST(MixLevelTest, ARealAyAndSccSongFitsUnderTheLimiterNoLowerThanItNeeds) {
    struct Case {
        const char* file;
        bool vgm;
    };
    for (const Case& c : {Case{"msxgl_scc_salamander_02.kss", false}, Case{"msxgl_scc_salamander_02.vgm", true}}) {
        SCOPED_TRACE(c.file);
        const std::vector<std::uint8_t> file = realMusic(c.file);
        ASSERT_FALSE(file.empty());
        std::unique_ptr<driver::MusicMachine> machine = openMachine(file, c.vgm);
        ASSERT_NE(machine, nullptr);
        machine->reset(0);
        const Stereo out = render(*machine, 30);
        int peak = 0;
        for (const std::vector<std::int16_t>* side : {&out.left, &out.right}) {
            for (const std::int16_t s : *side) {
                peak = std::max(peak, std::abs(int{s}));
            }
        }
        EXPECT_LE(peak, chips::LIMIT_KNEE) << "a peak went through the limiter";
        EXPECT_GT(peak, chips::LIMIT_KNEE * 0.708) << "the song's peaks come within 3 dB of the knee";
        if (!c.vgm) {
            std::unique_ptr<driver::MusicMachine> reference = GmeKssMachine::open(file, RATE);
            ASSERT_NE(reference, nullptr);
            reference->reset(0);
            const Stereo theirs = render(*reference, 30);
            EXPECT_NEAR(fmtesting::medianSecondLevelDb(out.left, out.right, RATE),
                        fmtesting::medianSecondLevelDb(theirs.left, theirs.right, RATE), 1.5);
        }
    }
}

// The YM2413 plays at the MSX's share wherever no SN76489 sits beside it: the makers' FM tone in a VGM file of the
// YM2413 alone (as MSX FM rips are) sounds as loud as in an MSX-MUSIC KSS file. The PSG keeps its share beside the
// FM chip, and the file's output level is the FM mix's: the same tone that much lower than in a file of the PSG
// alone.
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
    EXPECT_NEAR(psgBesideFm - psgAlone,
                chips::level::decibelsOf(chips::level::MSX_FM) - chips::level::decibelsOf(chips::level::MSX_PSG_SCC),
                0.05);
}

// An MSX VGM file of the AY alone, its three channels in step at full amplitude: three times the PSG's full scale
// (63,750) goes into the mix, louder than any real AY song. At the output level of the PSG and the SCC in a VGM file
// no frame clips: the limiter takes the first swings, before the high-pass has taken the PSG's one-sided level away,
// and from then on the chord sits under the limiter's knee.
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
    const auto settled = std::span(out.left).subspan(RATE / 10);
    const auto [low, high] = std::minmax_element(settled.begin(), settled.end());
    EXPECT_LE(std::max(-*low, +*high), chips::LIMIT_KNEE);
    const double level = std::pow(10.0, chips::level::decibelsOf(chips::level::MSX_VGM_PSG_SCC) / 20);
    EXPECT_GT(fmtesting::rms(out.left), 3 * chips::Psg::FULL_SCALE / 2 / 2.0 * level) << "the channels still sum";
    EXPECT_GT(*high, 3 * chips::Psg::FULL_SCALE / 2 * level) << "the channels still sum";
}

// A VGM file plays at the output level of the chips its header clocks: an AY square wave at full amplitude (the PSG's
// full scale from peak to peak) at the level of the PSG and the SCC in a VGM file beside the SCC or alone, and at the
// MSX's FM level beside either FM chip.
TEST(MixLevelTest, AnAyVgmFilePlaysAtTheLevelOfTheMsxChipsItsHeaderClocks) {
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
        std::int32_t level;
    };
    using chips::level::MSX_FM;
    using chips::level::MSX_VGM_PSG_SCC;
    const std::vector<Case> cases{
        {"AY alone", {.version = 0x161, .sn76489 = false, .ay8910 = true}, MSX_VGM_PSG_SCC},
        {"AY and SCC", {.version = 0x161, .sn76489 = false, .ay8910 = true, .k051649 = true}, MSX_VGM_PSG_SCC},
        {"AY and Y8950", {.version = 0x161, .sn76489 = false, .ay8910 = true, .y8950 = true}, MSX_FM},
        {"AY and YM2413", {.fmChip = VgmFmChip::YM2413, .version = 0x161, .sn76489 = false, .ay8910 = true}, MSX_FM},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<driver::MusicMachine> machine = openMachine(shared::music::makeVgm(k.options, stream), true);
        ASSERT_NE(machine, nullptr);
        machine->reset(0);
        const Stereo out = render(*machine, 1);
        const double expected = 20 * std::log10(chips::Psg::FULL_SCALE / 2.0) + chips::level::decibelsOf(k.level);
        EXPECT_NEAR(20 * std::log10(fmtesting::rms(std::span(out.left).subspan(RATE / 2))), expected, 0.3);
    }
}

}  // namespace
}  // namespace orv::machines::msx
