/*
 * Exercises libgme playback from probing a file's tags to opening, rendering, seeking, fading and
 * closing it. Music is generated in memory, so its pitch, length and tags are known before
 * anything is checked. Probing needs no sample rate, while opening takes one and yields the
 * decoder on which the playback tests start track 0 first. Sound is judged by measured loudness
 * and pitch instead of stored samples, and most refusals by their exact message.
 */
#include "playback/linux/GmeDecoder.hpp"
#include "playback/linux/tests/DecoderTesting.hpp"

#include <gme/gme.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/linux/GmeDecoderFactory.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"
#include "shared/music/SgcMaker.hpp"
#include "shared/music/VgmMaker.hpp"

namespace orv::playback::linux {
namespace {

using testing::failureOf;
using testing::RATE;
using testing::renderMs;

namespace music = orv::shared::music;
using api::AudioDecodeException;

double rmsOf(std::span<const std::int16_t> samples) {
    return music::measurePcm(samples, 2, RATE).rms;
}

TEST(GmeDecoderFactoryTest, ProbesTheTagsAndLengthOfAVgm) {
    GmeDecoderFactory factory;
    // The title is padded to show that probing trims it, and the 60 seconds must come back as
    // 60000 ms.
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
    };
    const std::vector<Case> cases = {
        {"3 bytes", {'V', 'g', 'm'}, "File is too small to be a music file", true},
        {"not music", std::vector<std::uint8_t>(64, 0x55), gme_wrong_file_type, true},
        {"SGC", music::makeSgc({}), gme_wrong_file_type, true},
        {"YM2413 VGM", music::makeVgm({.fmChip = music::VgmFmChip::YM2413}), "YM2413 FM sound isn't supported", false},
    };
    // Each case is opened twice because failureOf compares only the message; the second open pins
    // the exception type.
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf([&] { factory.open(c.bytes, RATE); }), c.error) << c.name;
        if (c.probeFails) {
            EXPECT_EQ(failureOf([&] { factory.probe(c.bytes); }), c.error) << c.name;
        } else {
            EXPECT_EQ(factory.probe(c.bytes).tracks.size(), 1u) << c.name;
        }
        EXPECT_THROW(factory.open(c.bytes, RATE), AudioDecodeException) << c.name;
    }
}

TEST(GmeDecoderFactoryTest, RefusesSampleRatesOutsideTheRange) {
    GmeDecoderFactory factory;
    const auto vgm = music::makeVgm({});
    // Both bounds are inclusive: 7999 and 192001 fail by one, while 8000 and 192000 open and
    // appear in the decoder's format.
    EXPECT_THROW(factory.open(vgm, 7999), std::invalid_argument);
    EXPECT_EQ(failureOf([&] { factory.open(vgm, 192001); }), "sampleRate 192001 is outside 8000..192000");
    EXPECT_EQ(factory.open(vgm, 8000)->format(), (api::PcmFormat{8000, 2}));
    EXPECT_EQ(factory.open(vgm, 192000)->format(), (api::PcmFormat{192000, 2}));
}

TEST(GmeDecoderTest, RendersEvenCountsOfTheTone) {
    GmeDecoderFactory factory;
    // Opened on a temporary: the decoder must not depend on the caller's bytes.
    auto decoder = factory.open(music::makeVgm({.frequencyHz = 880}), RATE);
    decoder->startTrack(0);
    // The 7s mark samples that render has not written. A count of 1 rounds down to 0 and leaves
    // the buffer alone; 961 rounds down to 960, so index 960 must still hold 7.
    std::vector<std::int16_t> buffer(1000, 7);
    EXPECT_EQ(decoder->render(buffer, 1), 0);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(decoder->render(buffer, 961), 960);
    EXPECT_EQ(buffer[960], 7);
    EXPECT_EQ(decoder->positionMs(), 10);  // 480 frames
    // One sample over the buffer's size is refused, and a negative count gets the same message
    // instead of being treated as empty.
    EXPECT_EQ(failureOf([&] { decoder->render(buffer, 1001); }), "sampleCount 1001 exceeds buffer of 1000");
    EXPECT_EQ(failureOf([&] { decoder->render(buffer, -2); }), "sampleCount -2 exceeds buffer of 1000");

    const auto sound = renderMs(*decoder, 1000);
    const music::PcmMeasure measure = music::measurePcm(sound, 2, RATE);
    EXPECT_GT(measure.rms, 0.05);
    EXPECT_NEAR(measure.dominantHz, 880, 5);
}

TEST(GmeDecoderTest, SeeksWithinTheClampedRangeAndChecksTracks) {
    GmeDecoderFactory factory;
    auto decoder = factory.open(music::makeVgm({.seconds = 3}), RATE);
    decoder->startTrack(0);
    renderMs(*decoder, 100);
    decoder->seekTo(-5);
    EXPECT_EQ(decoder->positionMs(), 0);
    decoder->seekTo(2500);
    EXPECT_EQ(decoder->positionMs(), 2500);
    EXPECT_FALSE(decoder->trackEnded());
    // 2^40 ms is clamped to 2147483647, the largest 32-bit signed value, and the position reports
    // that clamped target although the tone lasts only 3 seconds.
    decoder->seekTo(std::int64_t{1} << 40);  // past the file's end: libgme stops at it
    EXPECT_EQ(decoder->positionMs(), 2147483647);
    EXPECT_EQ(failureOf([&] { decoder->startTrack(1); }), "Track 1 is out of range (0 until 1)");
    EXPECT_EQ(failureOf([&] { decoder->trackInfo(-1); }), "Track -1 is out of range (0 until 1)");
    // Starting the track again after the far seek must rewind to 0.
    decoder->startTrack(0);
    EXPECT_EQ(decoder->positionMs(), 0);
}

TEST(GmeDecoderTest, FadesToSilenceAndEnds) {
    GmeDecoderFactory factory;
    auto decoder = factory.open(music::makeNsf({.frequencyHz = 440}), RATE);  // an NSF plays on forever
    decoder->startTrack(0);
    // The fade starts at 1000 ms and lasts 2000 ms, so silence is due at 3000 ms; rendering 3100
    // ms leaves a 100 ms tail to check.
    decoder->setFade(1000, 2000);
    const auto sound = renderMs(*decoder, 3100);
    // Cuts a time window out of the interleaved stereo sound. Doubling comes last, after the
    // division to whole frames, so a window begins on a frame and not on its second channel. At
    // 48000 Hz, for example, 500 to 1000 ms would be 48000 samples starting at sample 48000.
    const auto at = [&](std::int64_t fromMs, std::int64_t toMs) {
        return std::span(sound).subspan(static_cast<std::size_t>(fromMs * RATE / 1000 * 2),
                                        static_cast<std::size_t>((toMs - fromMs) * RATE / 1000 * 2));
    };
    const double full = rmsOf(at(500, 1000));
    EXPECT_GT(full, 0.05);
    // This window is centred on 2000 ms, halfway through the fade, where the level should be half
    // of full; the tolerance accepts 0.4 to 0.6 of it.
    EXPECT_NEAR(rmsOf(at(1900, 2100)), full / 2, full * 0.1);
    EXPECT_EQ(rmsOf(at(3000, 3100)), 0.0);
    EXPECT_TRUE(decoder->trackEnded());

    // A seek back before the fade brings the sound back; the fade stays.
    decoder->seekTo(0);
    EXPECT_FALSE(decoder->trackEnded());
    // These 500 ms end before the fade begins at 1000 ms, so they must be about as loud as the
    // first measurement.
    EXPECT_NEAR(rmsOf(renderMs(*decoder, 500)), full, full * 0.1);
}

TEST(GmeDecoderTest, WithoutAFadeATrackPlaysPastLibgmesDefaultLimit) {
    GmeDecoderFactory factory;
    auto decoder = factory.open(music::makeNsf({}), RATE);
    decoder->startTrack(0);
    // 170 s lies 12 s beyond the 158 s at which that limit would have finished fading. The
    // loudness check below is needed too, since a track could be silent without reporting its end.
    decoder->seekTo(170000);  // libgme's own limit would have faded by 2.5 minutes + 8 s
    EXPECT_FALSE(decoder->trackEnded());
    EXPECT_GT(rmsOf(renderMs(*decoder, 200)), 0.05);
}

TEST(GmeDecoderTest, AClosedDecoderRefusesWork) {
    GmeDecoderFactory factory;
    auto decoder = factory.open(music::makeVgm({}), RATE);
    decoder->close();
    // A second close must be harmless. The track count and format stay readable afterwards.
    decoder->close();
    EXPECT_EQ(decoder->trackCount(), 1);
    EXPECT_EQ(decoder->format(), (api::PcmFormat{RATE, 2}));
    std::vector<std::int16_t> buffer(4);
    // An odd count of 1 rounds down to nothing and returns 0 even when closed, whereas the render
    // of 4 samples below is refused. Four fits the buffer, so the closed state is the only reason
    // for that error.
    EXPECT_EQ(decoder->render(buffer, 1), 0);
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"positionMs", [&] { (void)decoder->positionMs(); }}, {"trackEnded", [&] { (void)decoder->trackEnded(); }},
        {"render", [&] { decoder->render(buffer, 4); }},      {"seekTo", [&] { decoder->seekTo(0); }},
        {"setFade", [&] { decoder->setFade(0, 0); }},         {"startTrack", [&] { decoder->startTrack(0); }},
        {"trackInfo", [&] { decoder->trackInfo(0); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(failureOf(call), "Decoder is closed") << name;
    }
}

}  // namespace
}  // namespace orv::playback::linux
