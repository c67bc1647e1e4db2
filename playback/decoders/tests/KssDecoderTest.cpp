/*
 * Checks that the KSS factory takes MSX files and leaves Sega ones to the next factory, and that
 * its decoder starts, plays, fades and closes properly. The files are built in memory by makeKss,
 * and some are then cut or altered byte by byte. They pass through handles(), probe() or open().
 * An opened decoder gives silence until startTrack(), and from then on renderMs() draws
 * interleaved stereo samples whose pitch and level measurePcm() reads. Each test makes its own
 * factory, so no state carries over.
 */
#include "playback/decoders/KssDecoder.hpp"
#include "playback/decoders/tests/DecoderTesting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/DecoderFactories.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "playback/decoders/KssDecoderFactory.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"

namespace orv::playback::decoders {
namespace {

using testing::failureOf;
using testing::RATE;
using testing::renderMs;

namespace music = orv::shared::music;
using api::AudioDecodeException;
using music::KssChips;
using music::KssHeader;

TEST(KssDecoderFactoryTest, HandlesMsxKssFilesOnly) {
    std::vector<std::uint8_t> fifteen = music::makeKss({});
    // Fifteen bytes stop just short of byte 15, the one the next two files alter, so the signature
    // is intact but the chip flags cannot be read.
    fifteen.resize(15);
    std::vector<std::uint8_t> flag01 = music::makeKss({});
    flag01[15] = 0x01;
    std::vector<std::uint8_t> flag02 = music::makeKss({});
    flag02[15] = 0x02;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool handled;
    };
    // Bit 0 of byte 15 leaves a file with the MSX decoder, while 0x02 alone turns it away, as the
    // two Sega chip choices do.
    const std::vector<Case> cases{
        {"KSCC PSG", music::makeKss({}), true},
        {"KSSX", music::makeKss({.header = KssHeader::KSSX}), true},
        {"MSX-MUSIC flag", music::makeKss({.chips = KssChips::PSG_AND_MSX_MUSIC}), true},
        {"byte 15 is 0x01", flag01, true},
        {"byte 15 is 0x02", flag02, false},
        {"Sega PSG", music::makeKss({.chips = KssChips::SEGA_PSG}), false},
        {"Game Gear", music::makeKss({.chips = KssChips::GAME_GEAR_PSG}), false},
        {"15 bytes", fifteen, false},
        {"NSF", music::makeNsf({}), false},
        {"empty", {}, false},
    };
    KssDecoderFactory factory;
    for (const Case& c : cases) {
        EXPECT_EQ(factory.handles(c.bytes), c.handled) << c.name;
    }
}

TEST(KssDecoderFactoryTest, ProbeGives256SongsOfTheMsx) {
    KssDecoderFactory factory;
    // The second file asks for 3 songs and still has to give 256 tracks: the count does not follow
    // the file's own song count.
    for (const auto& file : {music::makeKss({}), music::makeKss({.header = KssHeader::KSSX, .songCount = 3})}) {
        const api::SourceInfo info = factory.probe(file);
        ASSERT_EQ(info.tracks.size(), 256u);
        // Only the system is set, and whole structs are compared, so a title, author or length on
        // any of the 256 tracks would fail too.
        const api::DecoderTrackInfo msx{.system = "MSX"};
        EXPECT_TRUE(std::all_of(info.tracks.begin(), info.tracks.end(),
                                [&](const api::DecoderTrackInfo& t) { return t == msx; }));
    }
}

TEST(KssDecoderFactoryTest, RefusesWithTheSentenceOfTheFailure) {
    KssDecoderFactory factory;
    std::vector<std::uint8_t> headerOnly = music::makeKss({});
    // Sixteen bytes are enough for byte 15 to be present, which leaves the changed signature to be
    // refused rather than the length.
    headerOnly.resize(16);
    headerOnly[3] = 'X';  // "KSCX": neither signature
    const auto sega = music::makeKss({.chips = KssChips::SEGA_PSG});
    EXPECT_EQ(failureOf([&] { factory.probe(sega); }), "Not an MSX music file");
    EXPECT_EQ(failureOf([&] { factory.open(sega, RATE); }), "Not an MSX music file");
    EXPECT_EQ(failureOf([&] { factory.probe(headerOnly); }), "Not an MSX music file");
    EXPECT_THROW(factory.probe(headerOnly), AudioDecodeException);
    // The rates are checked in DecoderContractTest.
}

TEST(KssDecoderFactoryTest, SegaFlaggedFilesFallThroughToGameMusicEmu) {
    // The order matters: the MSX factory is asked first and game-music-emu second, so the Sega
    // file gets there only because the first one declines it.
    api::DecoderFactories chain({std::make_shared<KssDecoderFactory>(), std::make_shared<GmeDecoderFactory>()});
    const api::SourceInfo sega = chain.probe(music::makeKss({.chips = KssChips::SEGA_PSG}));
    ASSERT_FALSE(sega.tracks.empty());
    EXPECT_EQ(sega.tracks[0].system, "Sega Master System");
    std::unique_ptr<api::AudioDecoder> decoder = chain.open(music::makeKss({.chips = KssChips::SEGA_PSG}), RATE);
    EXPECT_EQ(dynamic_cast<KssDecoder*>(decoder.get()), nullptr);
    // The temporary decoder lives until the end of this statement, long enough for its pointer to
    // be compared with null.
    EXPECT_NE(dynamic_cast<KssDecoder*>(chain.open(music::makeKss({}), RATE).get()), nullptr);
}

TEST(KssDecoderTest, IsSilentUntilATrackStarts) {
    KssDecoderFactory factory;
    std::unique_ptr<api::AudioDecoder> decoder = factory.open(music::makeKss({}), RATE);
    EXPECT_EQ(decoder->trackCount(), 256);
    const std::vector<std::int16_t> out = renderMs(*decoder, 200);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; }));
    // Rendering 200 ms before a start must not move the clock, or the first track would begin at a
    // position other than 0.
    EXPECT_EQ(decoder->positionMs(), 0);
    EXPECT_FALSE(decoder->trackEnded());
}

TEST(KssDecoderTest, PlaysEveryMsxFixtureAtItsFrequency) {
    struct Case {
        const char* name;
        music::KssOptions options;
        std::int32_t track;
    };
    // The tracks 0, 12 and 255 include both ends of the 256-song range.
    const std::vector<Case> cases{
        {"PSG", {.frequencyHz = 440.0}, 0},
        {"MSX-MUSIC flag", {.frequencyHz = 587.0, .chips = KssChips::PSG_AND_MSX_MUSIC}, 12},
        {"KSSX", {.frequencyHz = 1200.0, .header = KssHeader::KSSX}, 255},
    };
    KssDecoderFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<api::AudioDecoder> decoder = factory.open(music::makeKss(c.options), RATE);
        decoder->startTrack(c.track);
        const std::vector<std::int16_t> out = renderMs(*decoder, 1000);
        const music::PcmMeasure measure = music::measurePcm(out, 2, RATE);
        // The tolerance is 1 % of the tone: 440 Hz may measure 435.6 to 444.4 Hz, 1200 Hz may be
        // 12 Hz off.
        EXPECT_NEAR(measure.dominantHz, c.options.frequencyHz, c.options.frequencyHz * 0.01);
        EXPECT_GT(measure.rms, 0.01);
        EXPECT_EQ(decoder->positionMs(), 1000);
        EXPECT_FALSE(decoder->trackEnded());
    }
}

TEST(KssDecoderTest, AStartClearsTheFade) {
    // Fading and ending as every decoder does them are in DecoderContractTest.
    KssDecoderFactory factory;
    std::unique_ptr<api::AudioDecoder> decoder = factory.open(music::makeKss({}), RATE);
    decoder->startTrack(0);
    decoder->setFade(-5, -5);  // as 0, 0: ends at the first frame
    // The end is reached by rendering, so some samples have to be drawn before trackEnded() is
    // asked.
    renderMs(*decoder, 10);
    EXPECT_TRUE(decoder->trackEnded());
    decoder->startTrack(0);
    EXPECT_FALSE(decoder->trackEnded());
    // A cleared end flag would not prove that the fade is gone; audible sound over the next 500 ms
    // does.
    EXPECT_GT(music::measurePcm(renderMs(*decoder, 500), 2, RATE).rms, 0.01);
}

TEST(KssDecoderTest, EverySongHasTheSameInformationOpenOrClosed) {
    KssDecoderFactory factory;
    std::unique_ptr<api::AudioDecoder> decoder = factory.open(music::makeKss({}), RATE);
    EXPECT_EQ(decoder->trackInfo(255), (api::DecoderTrackInfo{.system = "MSX"}));
    // Track information must not depend on the open player, since callers may still ask for it
    // after close().
    decoder->close();
    EXPECT_EQ(decoder->trackInfo(3).system, "MSX");
}

}  // namespace
}  // namespace orv::playback::decoders
