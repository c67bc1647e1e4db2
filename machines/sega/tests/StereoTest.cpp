#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "machines/driver/DriverMachine.hpp"
#include "machines/fixtures/FmTesting.hpp"
#include "machines/fixtures/GmeReference.hpp"
#include "machines/fixtures/KssPrograms.hpp"
#include "machines/sega/SegaMusicMachine.hpp"
#include "machines/vgm/VgmMachine.hpp"
#include "playback/native/KssPlayer.hpp"
#include "shared/music/SgcMaker.hpp"
#include "shared/music/VgmMaker.hpp"

namespace orv::machines::sega {
namespace {

using namespace orv::machines::z80;
using namespace orv::machines::chips;
using namespace orv::machines::driver;
using namespace orv::machines::vgm;

using fmtesting::rms;

// The output rate of the VGM files' own clock, so that a wait of n of their samples is n output samples.
constexpr std::int32_t RATE = 44100;

struct Channels {
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> right;
};

Channels channelsOf(std::span<const std::int16_t> interleaved) {
    Channels split;
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        split.left.push_back(interleaved[i]);
        split.right.push_back(interleaved[i + 1]);
    }
    return split;
}

int maxDifference(std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
    int most = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        most = std::max(most, std::abs(a[i] - b[i]));
    }
    return most;
}

// Appends a wait of `samples` 1/44,100 s to VGM commands.
void wait(std::vector<std::uint8_t>& commands, std::uint32_t samples) {
    for (; samples > 0;) {
        const std::uint32_t n = std::min<std::uint32_t>(samples, 0xFFFF);
        commands.insert(commands.end(), {0x61, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)});
        samples -= n;
    }
}

// Appends SN76489 writes that sound tone channel `channel` at `period` and full level.
void tone(std::vector<std::uint8_t>& commands, int channel, int period) {
    const auto c = static_cast<std::uint8_t>(channel << 5);
    commands.insert(commands.end(),
                    {0x50, static_cast<std::uint8_t>(0x80 | c | (period & 15)), 0x50,
                     static_cast<std::uint8_t>(period >> 4), 0x50, static_cast<std::uint8_t>(0x90 | c)});
}

constexpr int STEREO_NONE = -1;

// An SN76489 VGM of `seconds`: channel 0 sounds (and channel 1 at another pitch when `second`), with the stereo
// byte `first` written before the tones start and `later` written after `laterAt` samples (STEREO_NONE: not
// written).
std::vector<std::uint8_t> toneVgm(bool second, int first, int later = STEREO_NONE, std::uint32_t laterAt = 0,
                                  double seconds = 1.0) {
    shared::music::VgmStream stream;
    std::vector<std::uint8_t>& c = stream.commands;
    if (first != STEREO_NONE) {
        c.insert(c.end(), {0x4F, static_cast<std::uint8_t>(first)});
    }
    tone(c, 0, 254);
    if (second) {
        tone(c, 1, 190);
    }
    const auto total = static_cast<std::uint32_t>(seconds * RATE);
    if (later != STEREO_NONE) {
        wait(c, laterAt);
        c.insert(c.end(), {0x4F, static_cast<std::uint8_t>(later)});
        wait(c, total - laterAt);
    } else {
        wait(c, total);
    }
    stream.totalSamples = total;
    return shared::music::makeVgm({.system = "Sega Game Gear"}, stream);
}

// `seconds` of a VGM file on our player, both channels, in calls of `chunk` frames.
Channels vgmRender(const std::vector<std::uint8_t>& file, double seconds, std::size_t chunk = 1024) {
    std::string why;
    std::unique_ptr<VgmMachine> machine = VgmMachine::open(file, RATE, why);
    EXPECT_NE(machine, nullptr) << why;
    const auto frames = static_cast<std::size_t>(seconds * RATE);
    Channels out{std::vector<std::int16_t>(frames), std::vector<std::int16_t>(frames)};
    if (machine == nullptr) {
        return out;
    }
    machine->reset(0);
    for (std::size_t done = 0; done < frames; done += chunk) {
        const std::size_t n = std::min(chunk, frames - done);
        machine->calculate(std::span(out.left).subspan(done, n), std::span(out.right).subspan(done, n));
    }
    return out;
}

// A Game Gear SGC file whose init writes `stereo` to port $06 and then sounds tone channel 0.
std::vector<std::uint8_t> gameGearSgc(std::uint8_t stereo) {
    std::vector<std::uint8_t> file = shared::music::makeSgc({.system = shared::music::SgcSystem::GAME_GEAR});
    file.resize(0xA0);
    programs::Z80Asm a(0x0400);
    a.out(0x06, stereo);
    a.out(0x7F, 0x80 | (254 & 15));
    a.out(0x7F, 254 >> 4);
    a.out(0x7F, 0x90);
    a.bytes({0xC9});
    a.label("play");
    a.bytes({0xC9});
    const std::vector<std::uint8_t> code = a.finish();
    file[0x0A] = 0x00;
    file[0x0B] = 0x04;  // init at $0400
    file[0x0C] = static_cast<std::uint8_t>(a.address("play"));
    file[0x0D] = static_cast<std::uint8_t>(a.address("play") >> 8);
    file.insert(file.end(), code.begin(), code.end());
    file.resize(0xA0 + 0x4000 - 0x400, 0);
    return file;
}

// `seconds` of a file through the player the application uses, as interleaved stereo frames.
std::vector<std::int16_t> playerRender(const MusicMachineOpener& opener, const std::vector<std::uint8_t>& file,
                                       double seconds) {
    char error[256];
    playback::native::KssPlayerPtr player =
        playback::native::machine_open(opener, file.data(), file.size(), RATE, "unreadable", error, sizeof error);
    EXPECT_NE(player, nullptr) << error;
    if (player == nullptr) {
        return {};
    }
    playback::native::kss_start(player.get(), 0);
    const auto frames = static_cast<std::int32_t>(seconds * RATE);
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(frames));
    playback::native::kss_render(player.get(), out.data(), frames);
    return out;
}

// FNV-1a of the samples' bytes (little-endian).
std::uint64_t checksumOf(std::span<const std::int16_t> samples) {
    return fingerprintOf({reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size_bytes()});
}

TEST(StereoTest, AFileThatNeverWritesTheStereoByteSoundsAsBeforeOnBothChannels) {
    using shared::music::SgcSystem;
    using shared::music::VgmFmChip;
    struct Case {
        const char* name;
        MusicMachineOpener opener;
        std::vector<std::uint8_t> file;
        // Of the render before the machines had stereo (SGC: since it has the MSX's low end; FM: since the FM share;
        // the YM2413 VGM: since the Master System's FM level).
        std::uint64_t checksum;
    };
    const std::vector<Case> cases{
        {"Master System PSG", SegaMusicMachine::opener, shared::music::makeSgc({.frequencyHz = 523.25}),
         5546338265985289313ULL},
        {"Game Gear", SegaMusicMachine::opener, shared::music::makeSgc({.system = SgcSystem::GAME_GEAR}),
         5536210396666462109ULL},
        {"Master System FM", SegaMusicMachine::opener, shared::music::makeSgc({.fm = true}), 13216890605874320593ULL},
        {"SN76489 VGM", VgmMachine::opener, shared::music::makeVgm({.frequencyHz = 660.0}), 6239609553546732313ULL},
        {"YM2413 VGM", VgmMachine::opener,
         shared::music::makeVgm({.frequencyHz = 330.0, .fmChip = VgmFmChip::YM2413, .fmTone = true}),
         9527010477998279753ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> out = playerRender(c.opener, c.file, 2.0);
        EXPECT_EQ(checksumOf(out), c.checksum);
        const Channels split = channelsOf(out);
        EXPECT_EQ(split.left, split.right);
        EXPECT_GT(rms(split.left), 500.0);
    }
}

// Panned files, both sides, recorded before the speed work: the VGM with its byte changed mid-song, the SGC port
// (recorded again when SGC files took the MSX's low end).
TEST(StereoTest, APannedFileGivesTheSamplesItGaveBefore) {
    struct Case {
        const char* name;
        Channels out;
        std::uint64_t left;
        std::uint64_t right;
    };
    const std::vector<Case> cases{
        {"VGM", vgmRender(toneVgm(true, 0xDE, 0x7B, RATE / 3), 2.0, 1000), 14826042897931749222ULL,
         1676940693945244864ULL},
        {"SGC", channelsOf(playerRender(SegaMusicMachine::opener, gameGearSgc(0x1E), 2.0)), 11283046107985633722ULL,
         5970964536947882085ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.out.left, c.out.right);
        EXPECT_EQ(checksumOf(c.out.left), c.left);
        EXPECT_EQ(checksumOf(c.out.right), c.right);
    }
}

TEST(StereoTest, EachChannelSoundsOnTheSidesTheStereoByteGivesAtTheLevelOfACentredChannel) {
    const Channels mono = vgmRender(toneVgm(false, STEREO_NONE), 1.0);
    ASSERT_GT(rms(mono.left), 2000.0);
    ASSERT_EQ(mono.left, mono.right);
    const std::vector<std::int16_t> silent(mono.left.size(), 0);
    struct Case {
        int stereo;
        bool left;
        bool right;
    };
    for (const Case& c : std::vector<Case>{{0xFF, true, true},
                                           {0x10, true, false},
                                           {0xF0, true, false},
                                           {0x01, false, true},
                                           {0xEF, false, true},
                                           {0x00, false, false},
                                           {0xEE, false, false}}) {
        SCOPED_TRACE(c.stereo);
        const Channels out = vgmRender(toneVgm(false, c.stereo), 1.0);
        EXPECT_EQ(out.left, c.left ? mono.left : silent);
        EXPECT_EQ(out.right, c.right ? mono.right : silent);
    }

    // Channel 0 on the left beside channel 1 in the centre: the right hears channel 1 as it sounds alone, the left
    // both as they sound centred, within the rounding of two high-pass filters instead of one (each rounds down).
    const Channels both = vgmRender(toneVgm(true, 0xFF), 1.0);
    const Channels second = vgmRender(toneVgm(true, 0xEE), 1.0);  // channel 0 on neither side
    const Channels panned = vgmRender(toneVgm(true, 0xFE), 1.0);  // channel 0 off on the right
    EXPECT_EQ(second.left, second.right);
    EXPECT_EQ(panned.right, second.right);
    EXPECT_LE(maxDifference(panned.left, both.left), 2);
    EXPECT_GT(maxDifference(panned.left, panned.right), 2000);
}

// game-music-emu's SN76489 pans alike: on game-music-emu's player and on ours, a channel panned left sounds on the
// left at its centred level, within half a decibel of each other, and nothing sounds on the right.
TEST(StereoTest, AOneSidedChannelIsAsLoudAsOnGameMusicEmusPlayer) {
    const auto gmeRender = [](const std::vector<std::uint8_t>& file) {
        return channelsOf(gmereference::firstSecond(file, RATE));
    };
    const auto db = [](std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
        return 20 * std::log10(rms(a.subspan(RATE / 5)) / rms(b.subspan(RATE / 5)));
    };
    const std::vector<std::uint8_t> file = toneVgm(false, 0x10);
    const Channels theirs = gmeRender(file);
    const Channels theirsCentred = gmeRender(toneVgm(false, 0xFF));
    const Channels ours = vgmRender(file, 1.0);
    EXPECT_NEAR(db(theirs.left, theirsCentred.left), 0.0, 0.1);
    EXPECT_LT(rms(std::span(theirs.right).subspan(RATE / 5)), 1.0);
    EXPECT_NEAR(db(ours.left, theirs.left), 0.0, 0.5);
    EXPECT_LT(rms(std::span(ours.right).subspan(RATE / 5)), 1.0);
}

TEST(StereoTest, ChangingTheByteMidSongMovesTheSoundAtThatSampleInEveryBlockSizeAndAcrossASavedState) {
    // 8,820 of the file's samples: an exact number of machine clocks, so the change falls on output sample 8,820.
    constexpr std::uint32_t SWITCH = 8820;
    const std::vector<std::uint8_t> file = toneVgm(false, STEREO_NONE, 0x10, SWITCH);
    const Channels centred = vgmRender(toneVgm(false, STEREO_NONE), 1.0);
    const Channels moved = vgmRender(file, 1.0);
    const auto before = static_cast<std::ptrdiff_t>(SWITCH);
    EXPECT_TRUE(std::equal(moved.left.begin(), moved.left.begin() + before, centred.left.begin()));
    EXPECT_TRUE(std::equal(moved.right.begin(), moved.right.begin() + before, centred.right.begin()));
    // The right channel leaves the tone at the next edge of its square (half a period: 51 samples).
    const auto leaves = std::mismatch(moved.right.begin(), moved.right.end(), centred.right.begin()).first;
    EXPECT_LE(leaves - moved.right.begin(), before + 51);
    EXPECT_LE(maxDifference(moved.left, centred.left), 2);
    // Past the high-pass filter's settling the right is silent, the left as loud as ever.
    const std::span<const std::int16_t> lateRight = std::span(moved.right).subspan(SWITCH + RATE / 4);
    EXPECT_LT(rms(lateRight), 0.01 * rms(std::span(moved.left).subspan(SWITCH + RATE / 4)));

    for (std::size_t chunk : {333U, 4096U}) {
        SCOPED_TRACE(chunk);
        const Channels again = vgmRender(file, 1.0, chunk);
        EXPECT_EQ(again.left, moved.left);
        EXPECT_EQ(again.right, moved.right);
    }

    // A state saved with a side in use goes on sample for sample on both channels.
    std::string why;
    std::unique_ptr<VgmMachine> machine = VgmMachine::open(file, RATE, why);
    ASSERT_NE(machine, nullptr) << why;
    machine->reset(0);
    std::vector<std::int16_t> lead(SWITCH + 1000);
    machine->calculate(lead);
    std::vector<std::uint8_t> state(static_cast<std::size_t>(machine->stateSize()));
    machine->saveState(state);
    Channels first{std::vector<std::int16_t>(RATE / 2), std::vector<std::int16_t>(RATE / 2)};
    machine->calculate(first.left, first.right);
    machine->loadState(state);
    Channels second{std::vector<std::int16_t>(RATE / 2), std::vector<std::int16_t>(RATE / 2)};
    machine->calculate(second.left, second.right);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
    EXPECT_NE(first.left, first.right);
}

TEST(StereoTest, TheGameGearPortSixPansAnSgcChannelThroughThePlayer) {
    const Channels centred = channelsOf(playerRender(SegaMusicMachine::opener, gameGearSgc(0xFF), 1.0));
    ASSERT_GT(rms(centred.left), 2000.0);
    EXPECT_EQ(centred.left, centred.right);
    const std::vector<std::int16_t> silent(centred.left.size(), 0);
    const Channels left = channelsOf(playerRender(SegaMusicMachine::opener, gameGearSgc(0x10), 1.0));
    EXPECT_EQ(left.left, centred.left);
    EXPECT_EQ(left.right, silent);
    const Channels right = channelsOf(playerRender(SegaMusicMachine::opener, gameGearSgc(0x01), 1.0));
    EXPECT_EQ(right.left, silent);
    EXPECT_EQ(right.right, centred.right);
}

}  // namespace
}  // namespace orv::machines::sega
