/*
 * Checks the factory for SGC and VGM files (and VGZ, their compressed form): which files it takes,
 * what it reads from their tags, how loops count towards the length, and with which sentence and
 * failure kind it refuses bad ones. Most files are built in memory by the makers, while three
 * recorded MSX songs come from the real-music directory. Playback tests go through the whole
 * decoder chain where the choice of decoder matters, and straight to the factory elsewhere. In
 * both cases startTrack() comes before renderMs(), and measurePcm() judges the result.
 */
#include "playback/decoders/SgcVgmDecoderFactory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playback/decoders/DecoderChain.hpp"
#include "playback/decoders/tests/DecoderTesting.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"
#include "shared/music/SgcMaker.hpp"
#include "shared/music/VgmMaker.hpp"

namespace orv::playback::decoders {
namespace {

using testing::failureOf;
using testing::kindOf;
using testing::RATE;
using testing::renderMs;

namespace music = orv::shared::music;
using music::KssChips;
using music::SgcSystem;
using music::VgmFmChip;
using Bytes = std::vector<std::uint8_t>;

// One generated file with the label printed when it fails and the frequency it was made with,
// which is also the one expected back. Despite the name, two entries carry no FM tone.
struct FmFile {
    const char* name;
    Bytes bytes;
    double hz;
};

// The files the FM makers write, each with its tone on the chip it names.
std::vector<FmFile> fmFiles() {
    // The frequencies all differ by far more than the 0.5 % the test allows, so a decoder that
    // played another entry's pitch would be noticed.
    return {
        {"KSS, MSX-MUSIC", music::makeKss({.frequencyHz = 523.25, .chips = KssChips::MSX_MUSIC}), 523.25},
        {"KSS, MSX-AUDIO", music::makeKss({.frequencyHz = 392.0, .chips = KssChips::MSX_AUDIO}), 392.0},
        {"SGC, Master System FM", music::makeSgc({.frequencyHz = 440.0, .songCount = 2, .fm = true}), 440.0},
        {"SGC, Master System PSG", music::makeSgc({.frequencyHz = 660.0}), 660.0},
        {"SGC, Game Gear", music::makeSgc({.frequencyHz = 330.0, .system = SgcSystem::GAME_GEAR}), 330.0},
        {"VGM, YM2413", music::makeVgm({.frequencyHz = 587.33, .fmChip = VgmFmChip::YM2413, .fmTone = true}), 587.33},
        {"VGZ, YM2413", music::makeVgz({.frequencyHz = 349.23, .fmChip = VgmFmChip::YM2413, .fmTone = true}), 349.23},
    };
}

TEST(SgcVgmDecoderTest, EveryFmMakersFilePlaysThroughTheDecoderChainAtItsPitch) {
    const std::shared_ptr<api::AudioDecoderFactory> chain = makeDecoderChain();
    for (const FmFile& file : fmFiles()) {
        SCOPED_TRACE(file.name);
        std::unique_ptr<api::AudioDecoder> decoder = chain->open(file.bytes, RATE);
        ASSERT_NE(decoder, nullptr);
        decoder->startTrack(0);
        const std::vector<std::int16_t> out = renderMs(*decoder, 1000);
        // The first fifth, 200 ms of the 1000, is left out so that the start of the note does not
        // disturb the measured pitch and level.
        const music::PcmMeasure measure = music::measurePcm(std::span(out).subspan(out.size() / 5), 2, RATE);
        // Half a percent of the tone: 440 Hz may be 2.2 Hz off.
        EXPECT_NEAR(measure.dominantHz, file.hz, file.hz * 0.005);
        EXPECT_GT(measure.rms, 0.01);
    }
}

// Reads a file whole, in binary mode so that no byte is translated. A file that cannot be opened
// gives an empty vector instead of an error, so callers have to check for that.
Bytes realMusic(const std::string& name) {
    std::ifstream in(std::filesystem::path(ORV_REAL_MUSIC_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// MSX songs made by others for the SCC beside the AY-3-8910 (one with clocks 1 Hz off the usual) and for the Y8950
// with its ADPCM samples: the decoder chain probes each with its tag and length, and plays it audibly with no
// sample at full scale.
TEST(SgcVgmDecoderTest, RealMsxVgmsOfTheSccAndTheY8950PlayThroughTheDecoderChain) {
    struct Case {
        const char* file;
        const char* system;
        std::int64_t lengthMs;
    };
    // The looping songs' lengths are the intro once plus the loop twice: 11200 + 2 * 25599 = 62398
    // ms, and 2796 + 2 * 5607 = 14010 ms. The third is given as one plain length.
    const std::vector<Case> cases = {
        {"msxgl_scc_salamander_02.vgm", "MSX", 11200 + 2 * 25599},
        {"msxgl_scc_quarth_02.vgm", "MSX2", 2796 + 2 * 5607},
        {"msxgl_ma_proyakyu_10.vgm", "MSX2", 29326},
    };
    const std::shared_ptr<api::AudioDecoderFactory> chain = makeDecoderChain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = realMusic(c.file);
        // Stops here when the song is missing, which would otherwise look like a failure of the
        // decoder.
        ASSERT_FALSE(file.empty());
        const api::SourceInfo info = chain->probe(file);
        ASSERT_EQ(info.tracks.size(), 1u);
        EXPECT_EQ(info.tracks[0].system, c.system);
        EXPECT_EQ(info.tracks[0].lengthMs, c.lengthMs);
        std::unique_ptr<api::AudioDecoder> decoder = chain->open(file, RATE);
        decoder->startTrack(0);
        const std::vector<std::int16_t> out = renderMs(*decoder, 8000);
        EXPECT_GT(music::measurePcm(out, 2, RATE).rms, 0.01);
        EXPECT_EQ(std::count_if(out.begin(), out.end(), [](std::int16_t s) { return s == 32767 || s == -32768; }), 0);
    }
}

TEST(SgcVgmDecoderTest, HandlesSgcAndVgmFilesOfOurChipsOnly) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool handled;
    };
    // The SN76489 by itself is not enough for a VGM to be taken; another chip this decoder plays
    // has to have a clock, and the SCC's suffices even with the SN76489 absent. Version numbers
    // are written in hexadecimal digits, 0x151 being 1.51.
    const std::vector<Case> cases{
        {"SGC", music::makeSgc({}), true},
        {"SGC, ColecoVision", music::makeSgc({.system = SgcSystem::COLECOVISION}), true},
        {"VGM with a YM2413 clock", music::makeVgm({.fmChip = VgmFmChip::YM2413}), true},
        {"VGZ with a YM2413 clock", music::makeVgz({.fmChip = VgmFmChip::YM2413}), true},
        {"VGM with a Y8950 clock", music::makeVgm({.version = 0x151, .y8950 = true}), true},
        {"VGZ with the AY's and the SCC's clocks", music::makeVgz({.version = 0x161, .ay8910 = true, .k051649 = true}),
         true},
        {"VGM with an SCC clock alone", music::makeVgm({.version = 0x161, .sn76489 = false, .k051649 = true}), true},
        {"VGM of the SN76489 alone", music::makeVgm({}), false},
        // The header ends at 40h: what lies where a longer one holds the AY's clock is the commands and the tag.
        {"VGM 1.51 of the SN76489 alone", music::makeVgm({.version = 0x151}), false},
        {"VGZ of the SN76489 alone", music::makeVgz({}), false},
        {"VGM with a YM2612", music::makeVgm({.fmChip = VgmFmChip::YM2612}), false},
        {"KSS", music::makeKss({}), false},
        {"NSF", music::makeNsf({}), false},
        {"empty", {}, false},
    };
    SgcVgmDecoderFactory factory;
    for (const Case& c : cases) {
        EXPECT_EQ(factory.handles(c.bytes), c.handled) << c.name;
    }
}

TEST(SgcVgmDecoderTest, ProbeGivesTheTracksAndTagsOfTheFile) {
    SgcVgmDecoderFactory factory;
    const api::SourceInfo sgc = factory.probe(music::makeSgc({.songCount = 5,
                                                              .system = SgcSystem::GAME_GEAR,
                                                              .title = "Bay Song",
                                                              .author = "A. Composer",
                                                              .copyright = "1991 Someone"}));
    // An assertion rather than an expectation, because tracks[4] below would read past the end of
    // a shorter list.
    ASSERT_EQ(sgc.tracks.size(), 5U);
    // An SGC file has one set of tags for all its songs, so its title becomes the album and the
    // track's own title stays empty. The last track is checked to show that the tags reach beyond
    // the first.
    EXPECT_EQ(
        sgc.tracks[4],
        (api::DecoderTrackInfo{
            .album = "Bay Song", .author = "A. Composer", .system = "Sega Game Gear", .copyright = "1991 Someone"}));

    const api::SourceInfo vgm = factory.probe(music::makeVgz({.seconds = 7,
                                                              .fmChip = VgmFmChip::YM2413,
                                                              .title = "Stage 1",
                                                              .game = "A Game",
                                                              .system = "Sega Mark III",
                                                              .author = "Someone",
                                                              .releaseDate = "1987",
                                                              .notes = "FM"}));
    ASSERT_EQ(vgm.tracks.size(), 1U);
    EXPECT_EQ(vgm.tracks[0], (api::DecoderTrackInfo{.title = "Stage 1",
                                                    .album = "A Game",
                                                    .author = "Someone",
                                                    .system = "Sega Mark III",
                                                    .copyright = "1987",
                                                    .comment = "FM",
                                                    .lengthMs = 7000}));
}

TEST(SgcVgmDecoderTest, ALoopingVgmGivesIntroAndLoopAndPlaysOnPastItsEnd) {
    // YM2413 key on, 1 s, then the loop: 0.5 s, a pitch change, 0.5 s.
    music::VgmStream stream;
    // Each 0x51 is followed by a register and a value for the YM2413. The closing 0x61 waits for a
    // 16-bit sample count, low byte first: 0x44, 0xAC is 0xAC44 = 44100, one second.
    stream.commands = {0x51, 0x00, 0x21, 0x51, 0x01, 0x21, 0x51, 0x02, 0x3F, 0x51, 0x04, 0xF0, 0x51, 0x05,
                       0xF0, 0x51, 0x07, 0x0F, 0x51, 0x10, 0x22, 0x51, 0x20, 0x19, 0x61, 0x44, 0xAC};
    // Taken before the loop's commands are appended, so that it points at the first of them.
    stream.loopOffset = stream.commands.size();
    // Each pass adds a pitch write and a wait of 0x5622 = 22050 samples; the two make up the 44100
    // samples of the loop.
    for (std::uint8_t low : {0x22, 0x44}) {
        const std::vector<std::uint8_t> part{0x51, 0x10, low, 0x61, 0x22, 0x56};
        stream.commands.insert(stream.commands.end(), part.begin(), part.end());
    }
    // The total counts the loop once: 88200 samples less the loop's 44100 leave 44100 of intro, or
    // 1000 ms. The length reported below counts it twice, 1000 + 2 * 1000 = 3000 ms.
    stream.totalSamples = 44100 * 2;
    stream.loopSamples = 44100;
    const Bytes file = music::makeVgm({.fmChip = VgmFmChip::YM2413}, stream);
    SgcVgmDecoderFactory factory;
    const api::DecoderTrackInfo info = factory.probe(file).tracks.at(0);
    EXPECT_EQ(info.introMs, 1000);
    EXPECT_EQ(info.loopMs, 1000);
    EXPECT_EQ(info.lengthMs, 3000);
    std::unique_ptr<api::AudioDecoder> decoder = factory.open(file, RATE);
    decoder->startTrack(0);
    // Five seconds go well past the reported 3000 ms. That length is only information: the decoder
    // keeps looping and does not end the track by itself.
    renderMs(*decoder, 5000);
    EXPECT_FALSE(decoder->trackEnded());
    const std::vector<std::int16_t> late = renderMs(*decoder, 400);
    EXPECT_GT(music::measurePcm(late, 2, RATE).rms, 0.01);
}

TEST(SgcVgmDecoderTest, BadFilesAreRefusedWithTheReason) {
    const Bytes good = music::makeVgm({.fmChip = VgmFmChip::YM2413, .fmTone = true});
    Bytes truncated = good;
    // The commands begin at 0x40 and a write takes three bytes, so the second one starts at 0x43
    // and loses its last byte, at 0x45.
    truncated.resize(0x40 + 5);  // inside the second YM2413 write
    Bytes loopPastEnd = good;
    // These are the low bytes of the little-endian loop offset; 0xFFFF puts it 65535 bytes on,
    // beyond the data. The data offset at 0x34 is treated likewise below.
    loopPastEnd[0x1C] = 0xFF;
    loopPastEnd[0x1D] = 0xFF;
    Bytes dataPastEnd = good;
    dataPastEnd[0x34] = 0xFF;
    dataPastEnd[0x35] = 0xFF;
    Bytes unknown = good;
    // Replaces the first command's code, leaving the header valid.
    unknown[0x40] = 0x20;
    Bytes blockPastEnd = good;
    // A data block whose four length bytes claim 65535 bytes, more than follow it. It goes in
    // front of the good commands, and the refusal is the same as for a cut write.
    const std::vector<std::uint8_t> block{0x67, 0x66, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    blockPastEnd.insert(blockPastEnd.begin() + 0x40, block.begin(), block.end());
    Bytes sgcNoSongs = music::makeSgc({});
    sgcNoSongs[0x25] = 0;
    Bytes sgcSystem = music::makeSgc({});
    sgcSystem[0x28] = 7;
    Bytes sgcShort = music::makeSgc({});
    // One byte short of the 0xA0-byte header, which is refused although the signature is still
    // there.
    sgcShort.resize(0x9F);
    Bytes vgzDamaged = music::makeVgz({.fmChip = VgmFmChip::YM2413});
    // Half the file keeps the start of the compressed stream, so it is still recognised as a VGZ
    // and fails only while being unpacked.
    vgzDamaged.resize(vgzDamaged.size() / 2);
    const std::vector<std::pair<Bytes, std::string>> cases{
        {truncated, "The VGM file's commands are cut short"},
        {loopPastEnd, "The VGM file's loop offset lies outside its data"},
        {dataPastEnd, "The VGM file's data offset lies past its end"},
        {unknown, "The VGM file has a command this player does not know"},
        {blockPastEnd, "The VGM file's commands are cut short"},
        {sgcNoSongs, "An SGC file with no songs"},
        {sgcSystem, "An SGC file for a system other than the Master System, Game Gear or ColecoVision"},
        {sgcShort, "Not an SGC file"},
        {vgzDamaged, "The VGZ file's compressed data is damaged"},
    };
    SgcVgmDecoderFactory factory;
    // probe() and open() must both refuse, with the same sentence, so a bad file is known before
    // any track is started.
    for (const auto& c : cases) {
        const Bytes& bytes = c.first;
        EXPECT_EQ(failureOf([&] { factory.probe(bytes); }), c.second);
        EXPECT_EQ(failureOf([&] { factory.open(bytes, RATE); }), c.second);
        EXPECT_EQ(kindOf([&] { factory.open(bytes, RATE); }), api::FailureKind::UNREADABLE) << c.second;
    }
    // A file of our chips that also writes to one we lack.
    const Bytes arcade =
        music::makeVgm({.fmChip = VgmFmChip::YM2413}, {.commands = {0x54, 0x08, 0x00, 0x62}, .totalSamples = 735});
    // The header asks only for the YM2413, so the missing chip is found from the commands
    // themselves. Its failure kind differs from UNREADABLE, which lets a caller tell an
    // unsupported file from a damaged one.
    EXPECT_EQ(failureOf([&] { factory.open(arcade, RATE); }),
              "The VGM file needs a sound chip this player does not have: YM2151");
    EXPECT_EQ(kindOf([&] { factory.open(arcade, RATE); }), api::FailureKind::MISSING_CHIP);
}

}  // namespace
}  // namespace orv::playback::decoders
