#include "playback/decoders/GmeDecoder.hpp"
#include "playback/decoders/tests/DecoderTesting.hpp"

#include <gme/gme.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"
#include "shared/music/SgcMaker.hpp"
#include "shared/music/SpcMaker.hpp"
#include "shared/music/VgmMaker.hpp"

namespace orv::playback::decoders {
namespace {

using testing::failureOf;
using testing::kindOf;
using testing::RATE;
using testing::renderMs;

namespace music = orv::shared::music;
using api::AudioDecodeException;

double rmsOf(std::span<const std::int16_t> samples) {
    return music::measurePcm(samples, 2, RATE).rms;
}

TEST(GmeDecoderFactoryTest, ProbesTheTagsAndLengthOfAVgm) {
    GmeDecoderFactory factory;
    const auto vgm = music::makeVgm({.frequencyHz = 440, .seconds = 60, .title = "  Title  "});
    const api::SourceInfo info = factory.probe(vgm);
    ASSERT_EQ(info.tracks.size(), 1u);
    const api::DecoderTrackInfo& track = info.tracks[0];
    EXPECT_EQ(track.title, "Title");
    EXPECT_EQ(track.album, "Orveltide test music");
    EXPECT_EQ(track.author, "Orveltide");
    EXPECT_EQ(track.system, "Sega Master System");
    EXPECT_EQ(track.lengthMs, 60000);
    EXPECT_EQ(track.loopMs, std::nullopt);  // the file does not loop
    EXPECT_EQ(track.fadeMs, std::nullopt);
}

// An SPC file's tag gives the song's fade, in its text form or its binary one; a fade of 0 or a binary count past
// what the text form can hold gives none (the player's default fade then).
TEST(GmeDecoderFactoryTest, AnSpcTakesTheFadeOfItsTag) {
    struct Case {
        const char* name;
        int textFadeMs;
        std::optional<std::uint32_t> binaryFadeMs;  // written over the text field, as the binary form has it
        std::optional<std::int64_t> fadeMs;
    };
    const std::vector<Case> cases = {
        {"text 7000", 7000, std::nullopt, 7000},
        {"text 10000", 10000, std::nullopt, 10000},
        {"text 250", 250, std::nullopt, 250},
        {"text 0", 0, std::nullopt, std::nullopt},
        {"binary 10000", 0, 10000, 10000},
        {"binary 7000", 0, 7000, 7000},
        {"binary too long", 0, 100000, std::nullopt},
    };
    GmeDecoderFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> spc = music::makeSpc({.lengthSeconds = 120, .fadeMs = c.textFadeMs});
        if (c.binaryFadeMs) {
            for (std::size_t i = 0; i < 4; ++i)
                spc[0xAC + i] = static_cast<std::uint8_t>(*c.binaryFadeMs >> (8 * i));
            spc[0xB0] = 'O';  // the binary form's artist starts here
        }
        const api::SourceInfo info = factory.probe(spc);
        ASSERT_EQ(info.tracks.size(), 1u);
        EXPECT_EQ(info.tracks[0].fadeMs, c.fadeMs);
        EXPECT_EQ(info.tracks[0].lengthMs, 120000);
        EXPECT_EQ(factory.open(spc, RATE)->trackInfo(0).fadeMs, c.fadeMs);
    }
    // Other formats still give none, also where the fade field's offset holds digits.
    EXPECT_EQ(factory.probe(music::makeNsf({})).tracks[0].fadeMs, std::nullopt);
}

TEST(GmeDecoderFactoryTest, ProbesEveryTrackOfAnNsfWithoutLengths) {
    GmeDecoderFactory factory;
    const api::SourceInfo info = factory.probe(music::makeNsf({.songCount = 3, .title = "<?>"}));
    ASSERT_EQ(info.tracks.size(), 3u);
    for (const auto& track : info.tracks) {
        EXPECT_EQ(track.album, std::nullopt);  // the placeholder reads as none
        EXPECT_EQ(track.author, "Orveltide");
        EXPECT_EQ(track.lengthMs, std::nullopt);
        EXPECT_EQ(track.loopMs, std::nullopt);
    }
}

TEST(GmeDecoderFactoryTest, RefusesWhatItCannotPlayWithAClearError) {
    GmeDecoderFactory factory;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string error;
        bool probeFails;  // an information-only open does not set up the sound chips
        api::FailureKind kind;
    };
    const std::vector<Case> cases = {
        {"3 bytes", {'V', 'g', 'm'}, "File is too small to be a music file", true, api::FailureKind::UNREADABLE},
        {"not music", std::vector<std::uint8_t>(64, 0x55), gme_wrong_file_type, true,
         api::FailureKind::WRONG_FILE_TYPE},
        {"SGC", music::makeSgc({}), gme_wrong_file_type, true, api::FailureKind::WRONG_FILE_TYPE},
        // libgme's own reason: the screens show it as it came.
        {"YM2413 VGM", music::makeVgm({.fmChip = music::VgmFmChip::YM2413}), "YM2413 FM sound isn't supported", false,
         api::FailureKind::OTHER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf([&] { factory.open(c.bytes, RATE); }), c.error) << c.name;
        EXPECT_EQ(kindOf([&] { factory.open(c.bytes, RATE); }), c.kind) << c.name;
        if (c.probeFails) {
            EXPECT_EQ(failureOf([&] { factory.probe(c.bytes); }), c.error) << c.name;
        } else {
            EXPECT_EQ(factory.probe(c.bytes).tracks.size(), 1u) << c.name;
        }
        EXPECT_THROW(factory.open(c.bytes, RATE), AudioDecodeException) << c.name;
    }
}

// An arcade VGZ for the YM2151 (which neither player has) would play to its end as silence: it is refused at the
// probe, naming the chip. A header that only gives such a chip a clock, and the YM2612 game-music-emu has, play.
TEST(GmeDecoderFactoryTest, RefusesAVgmWritingToAChipItDoesNotHaveNamingIt) {
    GmeDecoderFactory factory;
    const auto song = [](std::vector<std::uint8_t> writes) {
        music::VgmStream stream;
        stream.commands = std::move(writes);
        stream.commands.insert(stream.commands.end(), {0x61, 0x44, 0xAC});
        stream.totalSamples = 44100;
        return stream;
    };
    const std::vector<std::uint8_t> arcade = music::makeVgz({.fmChip = music::VgmFmChip::YM2151, .sn76489 = false},
                                                            song({0x54, 0x08, 0x78, 0x54, 0x20, 0xC7}));
    const std::string sentence = "The VGM file needs a sound chip this player does not have: YM2151";
    EXPECT_EQ(failureOf([&] { factory.probe(arcade); }), sentence);
    EXPECT_EQ(failureOf([&] { factory.open(arcade, RATE); }), sentence);
    EXPECT_EQ(failureOf([&] { makeDecoderChain()->probe(arcade); }), sentence);
    EXPECT_EQ(kindOf([&] { makeDecoderChain()->open(arcade, RATE); }), api::FailureKind::MISSING_CHIP);

    EXPECT_EQ(factory.probe(music::makeVgz({.fmChip = music::VgmFmChip::YM2151})).tracks.size(), 1u);
    EXPECT_EQ(
        factory.probe(music::makeVgm({.fmChip = music::VgmFmChip::YM2612}, song({0x52, 0x28, 0xF0}))).tracks.size(),
        1u);
}

// A VGM whose header announces a second SN76489 goes to game-music-emu, which plays the first chip (the second's
// writes are left out); without the header's bit a write to a second SN76489 is still refused.
TEST(GmeDecoderFactoryTest, PlaysTheFirstOfTwoSn76489sThatTheHeaderAnnounces) {
    music::VgmStream stream;
    stream.commands = {0x50, 0x8E, 0x50, 0x0F, 0x50, 0x90,  // first chip: channel 0 at about 440 Hz, full volume
                       0x30, 0xAE, 0x30, 0x0F, 0x30, 0xB0,  // second chip: channel 1 likewise
                       0x61, 0x44, 0xAC};
    stream.totalSamples = 44100;
    GmeDecoderFactory factory;
    const std::vector<std::uint8_t> dual = music::makeVgm({.dualSn76489 = true}, stream);
    EXPECT_EQ(makeDecoderChain()->probe(dual).tracks.size(), 1u);
    auto decoder = makeDecoderChain()->open(dual, RATE);
    decoder->startTrack(0);
    EXPECT_GT(rmsOf(renderMs(*decoder, 500)), 0.02);

    const std::vector<std::uint8_t> single = music::makeVgm({}, stream);
    EXPECT_EQ(failureOf([&] { factory.probe(single); }),
              "The VGM file needs a sound chip this player does not have: a second SN76489");
}

TEST(GmeDecoderTest, SeeksAreClampedToTheLargestMillisecond) {
    // The seek and track checks every decoder shares are in DecoderContractTest.
    GmeDecoderFactory factory;
    auto decoder = factory.open(music::makeVgm({.seconds = 3}), RATE);
    decoder->startTrack(0);
    decoder->seekTo(2500);
    EXPECT_EQ(decoder->positionMs(), 2500);
    EXPECT_FALSE(decoder->trackEnded());
    decoder->seekTo(std::int64_t{1} << 40);  // past the file's end: libgme stops at it
    EXPECT_EQ(decoder->positionMs(), 2147483647);
}

TEST(GmeDecoderTest, FadesToSilenceAndEnds) {
    GmeDecoderFactory factory;
    auto decoder = factory.open(music::makeNsf({.frequencyHz = 440}), RATE);  // an NSF plays on forever
    decoder->startTrack(0);
    decoder->setFade(1000, 2000);
    const auto sound = renderMs(*decoder, 3100);
    const auto at = [&](std::int64_t fromMs, std::int64_t toMs) {
        return std::span(sound).subspan(static_cast<std::size_t>(fromMs * RATE / 1000 * 2),
                                        static_cast<std::size_t>((toMs - fromMs) * RATE / 1000 * 2));
    };
    const double full = rmsOf(at(500, 1000));
    EXPECT_GT(full, 0.05);
    EXPECT_NEAR(rmsOf(at(1900, 2100)), full / 2, full * 0.1);
    EXPECT_EQ(rmsOf(at(3000, 3100)), 0.0);
    EXPECT_TRUE(decoder->trackEnded());

    // A seek back before the fade brings the sound back; the fade stays.
    decoder->seekTo(0);
    EXPECT_FALSE(decoder->trackEnded());
    EXPECT_NEAR(rmsOf(renderMs(*decoder, 500)), full, full * 0.1);
}

TEST(GmeDecoderTest, WithoutAFadeATrackPlaysPastLibgmesDefaultLimit) {
    GmeDecoderFactory factory;
    auto decoder = factory.open(music::makeNsf({}), RATE);
    decoder->startTrack(0);
    decoder->seekTo(170000);  // libgme's own limit would have faded by 2.5 minutes + 8 s
    EXPECT_FALSE(decoder->trackEnded());
    EXPECT_GT(rmsOf(renderMs(*decoder, 200)), 0.05);
}

}  // namespace
}  // namespace orv::playback::decoders
