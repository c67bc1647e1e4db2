#include "playback/decoders/NsfDecoderFactory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "machines/chips/OutputLevel.hpp"
#include "machines/nes/NesMusicMachine.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "playback/decoders/tests/DecoderTesting.hpp"
#include "shared/music/NesLoudSong.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/NsfeMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"
#include "tools/levels/LevelFigures.hpp"

namespace orv::playback::decoders {
namespace {

using testing::failureOf;
using testing::RATE;
using testing::renderMs;

namespace music = orv::shared::music;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t VRC6 = 0x01;
constexpr std::uint8_t VRC7 = 0x02;
constexpr std::uint8_t FDS = 0x04;
constexpr std::uint8_t MMC5 = 0x08;
constexpr std::uint8_t N163 = 0x10;
constexpr std::uint8_t SUNSOFT_5B = 0x20;

TEST(NsfDecoderTest, TakesTheFilesThatAskForTheFdsMmc5OrVrc7AndLeavesEveryOtherNsfToGameMusicEmu) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool handled;
    };
    const std::vector<Case> cases{
        {"NSF without chips", music::makeNsf({}), false},
        {"NSF, VRC6", music::makeNsf({.expansionFlags = VRC6}), false},
        {"NSF, Namco 163", music::makeNsf({.expansionFlags = N163}), false},
        {"NSF, Sunsoft 5B", music::makeNsf({.expansionFlags = SUNSOFT_5B}), false},
        {"NSF, VRC6, Namco 163 and 5B", music::makeNsf({.expansionFlags = VRC6 | N163 | SUNSOFT_5B}), false},
        {"NSF, FDS", music::makeNsf({.expansionFlags = FDS}), true},
        {"NSF, MMC5", music::makeNsf({.expansionFlags = MMC5}), true},
        {"NSF, VRC7", music::makeNsf({.expansionFlags = VRC7}), true},
        {"NSF, VRC6 and FDS", music::makeNsf({.expansionFlags = VRC6 | FDS}), true},
        {"NSFE without chips", music::makeNsfe({}), false},
        {"NSFE, FDS", music::makeNsfe({.expansionFlags = FDS}), true},
        {"NSFE, Namco 163", music::makeNsfe({.expansionFlags = N163}), false},
        {"a KSS file", Bytes{'K', 'S', 'C', 'C', 0, 0, 0, 0}, false},
        {"an NSF header cut before its expansion byte", Bytes{'N', 'E', 'S', 'M', 0x1A, 1, 1, 1}, false},
    };
    NsfDecoderFactory factory;
    const std::shared_ptr<api::AudioDecoderFactory> chain = makeDecoderChain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(factory.handles(c.bytes), c.handled);
    }
}

TEST(NsfDecoderTest, AnNsfWithoutThoseChipsPlaysThroughTheChainSampleForSampleAsGameMusicEmuAlone) {
    for (const Bytes& file : {music::makeNsf({.frequencyHz = 523.25}),
                              music::makeNsf({.frequencyHz = 330.0, .expansionFlags = VRC6 | N163})}) {
        std::unique_ptr<api::AudioDecoder> viaChain = makeDecoderChain()->open(file, RATE);
        std::unique_ptr<api::AudioDecoder> alone = GmeDecoderFactory().open(file, RATE);
        viaChain->startTrack(0);
        alone->startTrack(0);
        EXPECT_EQ(renderMs(*viaChain, 1500), renderMs(*alone, 1500));
    }
}

TEST(NsfDecoderTest, ItsTracksAndTheirInformationAreGameMusicEmusReadingOfTheFile) {
    const Bytes nsfe = music::makeNsfe({.songCount = 3,
                                        .trackTitles = {"Opening", "Field", "Ending"},
                                        .trackLengthsMs = {61000, -1, 5000},
                                        .expansionFlags = FDS});
    const Bytes nsf = music::makeNsf({.songCount = 4, .expansionFlags = MMC5 | VRC7});
    for (const Bytes& file : {nsfe, nsf}) {
        const api::SourceInfo ours = NsfDecoderFactory().probe(file);
        EXPECT_EQ(ours, GmeDecoderFactory().probe(file));
        std::unique_ptr<api::AudioDecoder> decoder = NsfDecoderFactory().open(file, RATE);
        EXPECT_EQ(decoder->trackCount(), static_cast<std::int32_t>(ours.tracks.size()));
        EXPECT_EQ(decoder->trackInfo(ours.tracks.size() - 1), ours.tracks.back());
    }
    EXPECT_EQ(NsfDecoderFactory().probe(nsfe).tracks[0].title, std::optional<std::string>("Opening"));
}

// The relative-volume probes (a full-volume APU square from 1.5 s to 2.9 s, then the chip's from 4.5 s to 6 s) through
// the chain: the chip's half sounds, where game-music-emu's build plays it as silence, at the level the survey of these
// probes measured on Famicoms: the FDS's 2.4 times peak to peak, the MMC5 as loud, the VRC7's pseudo-square 11 dB over.
TEST(NsfDecoderTest, TheExpansionProbesSoundInBothHalvesThroughTheChain) {
    struct Case {
        const char* name;
        double decibels;
    };
    for (const Case& c : {Case{"db_fds.nsf", 7.6}, Case{"db_mmc5.nsf", 0.0}, Case{"db_vrc7.nsf", 11.0}}) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        std::ifstream in(std::string(ORV_EXPANSION_PROBES_DIR) + "/" + name, std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::unique_ptr<api::AudioDecoder> decoder = makeDecoderChain()->open(file, RATE);
        decoder->startTrack(0);
        const std::vector<std::int16_t> out = renderMs(*decoder, 6000);
        const auto rms = [&](double from, double to) {
            const auto first = static_cast<std::size_t>(from * RATE) * 2;
            const auto count = static_cast<std::size_t>((to - from) * RATE) * 2;
            return music::measurePcm(std::span(out).subspan(first, count), 2, RATE).rms;
        };
        // At the output level of the file's chips: -10.1 dB for the VRC7's.
        EXPECT_GT(20 * std::log10(rms(1.5, 2.9)), -30.0);
        EXPECT_GT(20 * std::log10(rms(4.5, 6.0)), -30.0);
        const double level = 20 * std::log10(rms(4.5, 6.0) / rms(1.5, 2.9));
        EXPECT_NEAR(level, c.decibels, 1.0) << level;
    }
}

// Each chip's loudest square against a full-volume APU square, as measured on Famicoms (the relative-volume survey of
// the db_ probes, and the boards of the Namco 163): the level in dB of its tone's RMS over the APU square's, each
// written to play near 440 Hz, through the chain, before the output level of its file's chips (the balance is the
// same at every level). A file with only the VRC6, the Namco 163 or the 5B is not ours, so those files ask for the
// MMC5 as well, which stays silent.
TEST(NsfDecoderTest, EveryChipPlaysThroughTheChainAtItsMeasuredLevelAgainstTheApuSquare) {
    using Writes = std::vector<music::NesWrite>;
    const auto tone = [](std::uint8_t chips, const Writes& init) {
        std::unique_ptr<api::AudioDecoder> decoder =
            makeDecoderChain()->open(music::makeNsf({.expansionFlags = chips}, music::NesWrites{.init = init}), RATE);
        decoder->startTrack(0);
        const std::vector<std::int16_t> out = renderMs(*decoder, 1500);
        return 20 * std::log10(music::measurePcm(std::span(out).subspan(out.size() / 3), 2, RATE).rms) -
               machines::chips::level::decibelsOf(machines::nes::NesMusicMachine::outputLevel(chips));
    };
    // Duty 1/2, constant volume 15, period 253.
    const double apu = tone(MMC5, {{0x4015, 0x01}, {0x4000, 0xBF}, {0x4001, 0x08}, {0x4002, 0xFD}, {0x4003, 0x00}});
    struct Case {
        const char* name;
        std::uint8_t chips;
        Writes init;
        double decibels;
    };
    const std::vector<Case> cases{
        // The FDS audio page: 2.4 times the APU square, peak to peak.
        {"FDS wave", FDS, music::fdsSquareWrites(), 7.6},
        {"MMC5 pulse", MMC5, {{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, 0xFD}, {0x5003, 0x00}}, 0.0},
        {"VRC6 pulse, duty 8/16", VRC6 | MMC5, {{0x9000, 0x7F}, {0x9001, 0xFD}, {0x9002, 0x80}}, 0.0},
        {"Namco 163, one channel", N163 | MMC5, music::n163SquareWrites(1), 12.0},
        {"Sunsoft 5B at volume 12", SUNSOFT_5B | MMC5, music::sunsoft5BSquareWrites(12), -1.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double level = tone(c.chips, c.init) - apu;
        EXPECT_NEAR(level, c.decibels, 1.0) << level;
    }
}

Bytes fileIn(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The real homebrew of the APU alone, with its header's expansion byte set to `chips` (0: as it is).
Bytes pently(std::uint8_t chips) {
    Bytes file = fileIn(std::string(ORV_REAL_MUSIC_DIR) + "/nsf-apu/pently.nsf");
    EXPECT_GT(file.size(), 0x80U);
    if (file.size() > 0x80) {
        file[0x7B] = chips;
    }
    return file;
}

tools::levels::LevelFigures levelsOf(const Bytes& file, std::int32_t track, int ms) {
    std::unique_ptr<api::AudioDecoder> decoder = makeDecoderChain()->open(file, RATE);
    decoder->startTrack(track);
    return tools::levels::measureLevels(renderMs(*decoder, ms), RATE);
}

// Made-up NES music as loud as it gets (every APU channel at full volume with the DMC's kick at full swing, each
// expansion chip at its full volume beside them), a minute of it: real music drives far less at once, so at the
// levels real music sets it may lean on the limiter, but no sample reaches full scale. The chips of no real music
// at hand (the VRC6, the Namco 163, the 5B) take their level from it: there it fits under the limiter, within 2 dB
// of the knee.
TEST(NsfDecoderTest, TheMadeUpLoudestSongOfEachChipNeverClips) {
    struct Case {
        const char* name;
        std::uint8_t header;
        std::uint8_t playing;  // the chips the song plays beside the APU
        bool levelFromIt;
    };
    const std::vector<Case> cases{
        {"APU alone, the file naming the MMC5", MMC5, 0, false},
        {"MMC5", MMC5, MMC5, false},
        {"FDS", FDS, FDS, false},
        {"VRC7", VRC7, VRC7, false},
        {"VRC6", VRC6 | MMC5, VRC6, true},
        {"VRC6 and MMC5", VRC6 | MMC5, VRC6 | MMC5, false},
        {"Namco 163", N163 | MMC5, N163, true},
        {"5B", SUNSOFT_5B | MMC5, SUNSOFT_5B, true},
        {"FDS and VRC7", FDS | VRC7, FDS | VRC7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<api::AudioDecoder> decoder =
            makeDecoderChain()->open(music::makeNsf({.expansionFlags = c.header}, music::loudNesSong(c.playing)), RATE);
        decoder->startTrack(0);
        const std::vector<std::int16_t> out = renderMs(*decoder, 60000);
        EXPECT_EQ(std::count_if(out.begin(), out.end(), [](std::int16_t s) { return s == 32767 || s == -32768; }), 0);
        if (c.levelFromIt) {
            const tools::levels::LevelFigures f = tools::levels::measureLevels(out, RATE);
            EXPECT_LE(f.bentPercent(), 100 * tools::levels::BENT_SHARE);
            EXPECT_LE(f.changedPercent(), 1.0) << f.changedWindows;
            EXPECT_GT(f.ceilingDb, -3.0);
        }
    }
}

// Real music fits by the rule of the output levels at its file's level (at most 0.01 % of its samples past the
// limiter's knee, at most 1 % of its 100 ms windows changed by it), and the loudest real sound of a chip that sets its
// level has 0.01 % of its samples within 1.5 dB of the knee: the FDS's full-volume wave of the db_fds probe, and a VRC7
// song made from a real YM2413 rip (at the VRC7's old level 0.01 % past -4.1 dBFS). The homebrew's 21 APU tracks in
// a file that names the MMC5 or the FDS fit with room to spare: their level is game-music-emu's for them.
TEST(NsfDecoderTest, RealMusicFitsUnderTheLimiterAtItsFilesLevelWithLittleToSpare) {
    const double knee = 20 * std::log10(machines::chips::LIMIT_KNEE / 32768.0);
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::int32_t> tracks;
        bool setsTheLevel;
    };
    std::vector<std::int32_t> all(21);
    std::iota(all.begin(), all.end(), 0);
    const std::vector<Case> cases{
        {"APU tracks, the file naming the MMC5", pently(MMC5), all, false},
        {"APU tracks, the file naming the FDS", pently(FDS), all, false},
        {"db_fds", fileIn(std::string(ORV_EXPANSION_PROBES_DIR) + "/db_fds.nsf"), {0}, true},
        {"VRC7 song", fileIn(std::string(ORV_REAL_MUSIC_DIR) + "/nsf-vrc7/msxgl_mm_feedback_03.vrc7.nsf"), {0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(NsfDecoderFactory().handles(c.file));
        double loudest = -200;
        for (const std::int32_t track : c.tracks) {
            SCOPED_TRACE(track);
            const tools::levels::LevelFigures f = levelsOf(c.file, track, 60000);
            EXPECT_LE(f.bentPercent(), 100 * tools::levels::BENT_SHARE);
            EXPECT_LE(f.changedPercent(), 1.0) << f.changedWindows;
            loudest = std::max(loudest, f.ceilingDb);
        }
        if (c.setsTheLevel) {
            EXPECT_GT(loudest, knee - 1.5);
        }
    }
}

// An APU song sounds as loud on the NES machine, in a file that names the MMC5 or the FDS, as on game-music-emu, in a
// file that names no chip: its median level per second within 2 dB either way. The homebrew's songs and the project's
// own two NES tunes (pulses, a triangle bass and noise drums), which at the MMC5's old level played 2.6 to 3.7 and 1.6
// to 1.7 dB under. A file that names the VRC7 plays them at the VRC7's level, which its FM songs need.
TEST(NsfDecoderTest, AnApuSongInAFileThatNamesAnExpansionPlaysAsLoudAsOnGameMusicEmu) {
    std::vector<std::pair<std::string, std::int32_t>> songs{{"tidewake", 0}, {"lantern-steps", 0}};
    for (std::int32_t song = 0; song < 9; ++song) {
        songs.emplace_back("pently", song);
    }
    const double vrc7Db = machines::chips::level::decibelsOf(machines::chips::level::NES_VRC7) -
                          machines::chips::level::decibelsOf(machines::chips::level::NES_APU);
    for (const auto& [name, track] : songs) {
        SCOPED_TRACE(name + "#" + std::to_string(track));
        const Bytes plain =
            name == "pently" ? pently(0) : fileIn(std::string(ORV_BUILT_IN_TUNES_DIR) + "/" + name + ".nsf");
        ASSERT_GT(plain.size(), 0x80U);
        ASSERT_FALSE(NsfDecoderFactory().handles(plain));
        const double gme = levelsOf(plain, track, 30000).medianSecondDb;
        for (const auto& [chips, offsetDb] : {std::pair{MMC5, 0.0}, std::pair{FDS, 0.0}, std::pair{VRC7, vrc7Db}}) {
            SCOPED_TRACE(chips);
            Bytes named = plain;
            named[0x7B] = chips;
            ASSERT_TRUE(NsfDecoderFactory().handles(named));
            const double nes = levelsOf(named, track, 30000).medianSecondDb;
            EXPECT_NEAR(nes, gme + offsetDb, 2.0) << nes << " " << gme;
        }
    }
}

// A track starts no louder against its music than on game-music-emu. The levels the init call leaves (the homebrew
// sets the DMC's DAC to $40 beside the triangle resting at 15) are the console's idle output, not a step that the
// high-pass lets through for 10 ms: that thump reached -0.3 dBFS, over every note of the songs and 6 dB over
// game-music-emu's own start, and in short tracks the limiter. The homebrew's 21 tracks in copies that name the MMC5
// and the FDS, against the plain file on game-music-emu: the peak of the first 10 ms over the peak of the next five
// seconds (on game-music-emu +0.9 to +24 dB, its own start thumping to -6.3 dBFS), and no sample of the start past
// the limiter's knee.
TEST(NsfDecoderTest, ATrackStartsNoLouderAgainstItsMusicThanOnGameMusicEmu) {
    struct Start {
        double overMusicDb = 0;  // the first 10 ms's peak over the next five seconds'
        bool bent = false;       // a sample of the first 10 ms past the limiter's knee
    };
    const auto startOf = [](const Bytes& file, std::int32_t track) {
        std::unique_ptr<api::AudioDecoder> decoder = makeDecoderChain()->open(file, RATE);
        decoder->startTrack(track);
        const std::vector<std::int16_t> out = renderMs(*decoder, 5010);
        const auto startEnd = static_cast<std::size_t>(2 * RATE / 100);
        std::int32_t start = 1;
        std::int32_t music = 1;
        Start figures;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::int32_t height = std::abs(tools::levels::beforeLimiter(out[i]));
            std::int32_t& peak = i < startEnd ? start : music;
            peak = std::max(peak, height);
            figures.bent = figures.bent || (i < startEnd && height > machines::chips::LIMIT_KNEE);
        }
        figures.overMusicDb = 20 * std::log10(static_cast<double>(start) / music);
        return figures;
    };
    const Bytes plain = pently(0);
    ASSERT_FALSE(NsfDecoderFactory().handles(plain));
    for (std::int32_t track = 0; track < 21; ++track) {
        SCOPED_TRACE(track);
        const double gme = startOf(plain, track).overMusicDb;
        for (const std::uint8_t chips : {MMC5, FDS}) {
            SCOPED_TRACE(chips);
            const Start nes = startOf(pently(chips), track);
            EXPECT_LE(nes.overMusicDb, gme) << nes.overMusicDb << " " << gme;
            EXPECT_FALSE(nes.bent);
        }
    }
}

TEST(NsfDecoderTest, TheApuPlaysThroughTheChainAtItsPitch) {
    const Bytes file = music::makeNsf({.frequencyHz = 440.0, .expansionFlags = FDS});
    std::unique_ptr<api::AudioDecoder> decoder = makeDecoderChain()->open(file, RATE);
    decoder->startTrack(0);
    const std::vector<std::int16_t> out = renderMs(*decoder, 1000);
    const music::PcmMeasure measure = music::measurePcm(std::span(out).subspan(out.size() / 4), 2, RATE);
    EXPECT_NEAR(measure.dominantHz, 440.0, 0.5);
    EXPECT_GT(measure.rms, 0.05);
}

// A seek, into the start too (the synthesis at rest at the levels the init call leaves), and a restart of the track.
TEST(NsfDecoderTest, ASeekOrARestartGivesTheSamplesOfAStraightRun) {
    const Bytes file =
        music::makeNsf({.songCount = 2, .expansionFlags = FDS},
                       music::NesWrites{.init = {{0x4015, 0x0F}, {0x400C, 0x3F}, {0x400E, 0x05}, {0x400F, 0x00}},
                                        .play = {{0x4000, 0x9F}, {0x4002, 0x80}, {0x4003, 0x00}}});
    std::unique_ptr<api::AudioDecoder> straight = NsfDecoderFactory().open(file, RATE);
    straight->startTrack(1);
    const std::vector<std::int16_t> run = renderMs(*straight, 13000);
    for (const std::int64_t ms : {2500, 12000, 700, 20}) {
        SCOPED_TRACE(ms);
        std::unique_ptr<api::AudioDecoder> seeking = NsfDecoderFactory().open(file, RATE);
        seeking->startTrack(1);
        renderMs(*seeking, 11000);  // snapshots are kept on the way
        seeking->seekTo(ms);
        const std::vector<std::int16_t> after = renderMs(*seeking, 500);
        const auto from = static_cast<std::size_t>(ms * RATE / 1000 * 2);
        EXPECT_TRUE(std::equal(after.begin(), after.end(), run.begin() + static_cast<std::ptrdiff_t>(from)));
        seeking->startTrack(1);
        const std::vector<std::int16_t> restarted = renderMs(*seeking, 500);
        EXPECT_TRUE(std::equal(restarted.begin(), restarted.end(), run.begin()));
    }
}

TEST(NsfDecoderTest, ADamagedOrHostileFileFailsItsTrackOnlyWithAClearMessage) {
    // Song 0's init loops forever; song 1's returns at once.
    const music::NsfProgram hangsOnSongZero{
        .code = {0xC9, 0x00, 0xF0, 0x01, 0x60, 0x4C, 0x05, 0x80}, .initAddress = 0x8000, .playAddress = 0x8004};
    const Bytes endless = music::makeNsf({.songCount = 2, .expansionFlags = FDS}, hangsOnSongZero);
    std::unique_ptr<api::AudioDecoder> decoder = NsfDecoderFactory().open(endless, RATE);
    EXPECT_EQ(failureOf([&] { decoder->startTrack(0); }), "The NSF file's init routine does not return");
    decoder->startTrack(1);
    EXPECT_EQ(renderMs(*decoder, 100).size(), static_cast<std::size_t>(RATE / 10 * 2));

    struct Case {
        const char* name;
        Bytes bytes;
        const char* failure;
    };
    const std::vector<Case> cases{
        {"a play address in I/O space",
         music::makeNsf({.expansionFlags = MMC5}, music::NsfProgram{.code = {0x60}, .playAddress = 0x4000}),
         "The NSF file's init or play routine lies in I/O space"},
        {"a bank the file does not hold",
         music::makeNsf({.expansionFlags = VRC7}, music::NesWrites{.init = {{0x5FF8, 0x40}}}),
         "The NSF file switches to a bank it does not hold"},
        {"a jam in init", music::makeNsf({.expansionFlags = FDS}, music::NsfProgram{.code = {0x02}}),
         "The NSF file's program halts the CPU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<api::AudioDecoder> opened = makeDecoderChain()->open(c.bytes, RATE);
        EXPECT_EQ(failureOf([&] { opened->startTrack(0); }), c.failure);
    }
}

}  // namespace
}  // namespace orv::playback::decoders
