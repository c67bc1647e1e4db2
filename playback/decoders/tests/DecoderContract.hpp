/*
 * Runs one set of checks against any decoder through its public interface alone: opening at a
 * rate, rendering, seeking, fading, choosing tracks and closing. A test body takes its factory,
 * file and expected sentences from the subject type, and most bodies begin with a decoder whose
 * track 0 is already started. They then read positions, loudness and pitch back through the shared
 * rendering and measuring helpers. No state passes between tests, since each one opens its own
 * decoder, but within a test the calls build on each other's position and fade.
 */
#pragma once

// The contract every decoder keeps, as typed tests over subjects. A subject names its factory, a file that plays
// TONE_HZ on track 0 for as long as asked, its track count, its sentence for a track out of range, and whether a
// closed decoder still gives track information:
//   static Bytes file(); static std::unique_ptr<api::AudioDecoderFactory> factory();
//   static constexpr std::int32_t TRACKS; static std::string outOfRange(std::int32_t);
//   static constexpr bool INFO_WHEN_CLOSED; static constexpr const char* NAME;
// Each test program instantiates it over its subjects (INSTANTIATE_TYPED_TEST_SUITE_P).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "playback/api/AudioDecoder.hpp"
#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/decoders/tests/DecoderTesting.hpp"
#include "shared/music/PcmAnalysis.hpp"

namespace orv::playback::decoders::testing {

namespace music = orv::shared::music;
using Bytes = std::vector<std::uint8_t>;

inline constexpr double TONE_HZ = 880.0;

// The subjects' NAME as the test name.
class SubjectNames {
  public:
    // GoogleTest passes the type's index too, but it is not used, so NAME alone has to tell the
    // subjects of one instantiation apart.
    template <typename T>
    static std::string GetName(int) {
        return T::NAME;
    }
};

// The base class depends on Subject, so the test bodies have to reach its helper as
// this->started(); the bare name would not be looked up there.
template <typename Subject>
class DecoderContractTest : public ::testing::Test {
  protected:
    // Opened on a temporary file: no decoder may depend on the caller's bytes. Track 0 started.
    std::unique_ptr<api::AudioDecoder> started() {
        // The factory is a temporary as well and is gone when this statement ends, so a decoder
        // must not rely on its factory either.
        std::unique_ptr<api::AudioDecoder> decoder = Subject::factory()->open(Subject::file(), RATE);
        decoder->startTrack(0);
        return decoder;
    }
};

TYPED_TEST_SUITE_P(DecoderContractTest);

// Also true when rendering stopped early: renderMs hands back a zero-filled buffer of full length,
// so a decoder that returns 0 samples after its end passes just like one that writes zeros.
inline bool allZero(const std::vector<std::int16_t>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; });
}

inline double rmsOf(const std::vector<std::int16_t>& samples) {
    return music::measurePcm(samples, 2, RATE).rms;
}

TYPED_TEST_P(DecoderContractTest, OpensAtRatesFrom8000To192000Only) {
    std::unique_ptr<api::AudioDecoderFactory> factory = TypeParam::factory();
    const Bytes file = TypeParam::file();
    // The first two values lie one step outside each bound; 0 and -1 must give the same sentence
    // as any other rate outside the range.
    for (std::int32_t rate : {7999, 192001, 0, -1}) {
        EXPECT_THROW(factory->open(file, rate), std::invalid_argument) << rate;
        EXPECT_EQ(failureOf([&] { factory->open(file, rate); }),
                  "sampleRate " + std::to_string(rate) + " is outside 8000..192000");
    }
    // Both bounds are themselves allowed, and the format reports the requested rate with two
    // channels, whatever the file holds.
    for (std::int32_t rate : {8000, 192000}) {
        EXPECT_EQ(factory->open(file, rate)->format(), (api::PcmFormat{rate, 2})) << rate;
    }
    EXPECT_EQ(factory->open(file, RATE)->trackCount(), TypeParam::TRACKS);
}

TYPED_TEST_P(DecoderContractTest, RendersEvenCountsOfTheToneAndChecksTheCount) {
    auto decoder = this->started();
    // The buffer is filled with 7 so that a sample the decoder did not write can be recognised. A
    // count is rounded down to whole stereo frames: 1 becomes 0 and leaves buffer[0] alone, 961
    // becomes 960 and leaves buffer[960] alone.
    std::vector<std::int16_t> buffer(1000, 7);
    EXPECT_EQ(decoder->render(buffer, 1), 0);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(decoder->render(buffer, 961), 960);
    EXPECT_EQ(buffer[960], 7);
    EXPECT_EQ(decoder->positionMs(), 10);  // 480 frames
    EXPECT_EQ(decoder->render(buffer, 999), 998);
    // Rounded down, 1001 would be 1000 and would fit, so the throw shows that the count is checked
    // against the buffer before it is rounded.
    EXPECT_THROW(decoder->render(buffer, 1001), std::invalid_argument);
    EXPECT_EQ(failureOf([&] { decoder->render(buffer, 1001); }), "sampleCount 1001 exceeds buffer of 1000");
    EXPECT_EQ(failureOf([&] { decoder->render(buffer, -2); }), "sampleCount -2 exceeds buffer of 1000");

    const music::PcmMeasure measure = music::measurePcm(renderMs(*decoder, 1000), 2, RATE);
    EXPECT_GT(measure.rms, 0.01);
    // One percent of 880 Hz allows 871.2 to 888.8 Hz, narrow enough to catch a decoder that
    // renders at a wrong rate.
    EXPECT_NEAR(measure.dominantHz, TONE_HZ, TONE_HZ * 0.01);
    EXPECT_FALSE(decoder->trackEnded());
}

TYPED_TEST_P(DecoderContractTest, SeeksLandWhereAskedAndNegativePositionsAreZero) {
    auto decoder = this->started();
    renderMs(*decoder, 100);
    // The targets go forward, back, to the very start and forward again, because going back may
    // need a different path in a decoder than skipping ahead. Each step also renders 250 ms, so
    // the position must count on exactly from the target: 3000 becomes 3250 before the seek back
    // to 1250.
    for (std::int64_t target : {3000, 1250, 0, 4000}) {
        decoder->seekTo(target);
        EXPECT_EQ(decoder->positionMs(), target);
        EXPECT_FALSE(decoder->trackEnded()) << target;
        EXPECT_NEAR(music::measurePcm(renderMs(*decoder, 250), 2, RATE).dominantHz, TONE_HZ, TONE_HZ * 0.01) << target;
        EXPECT_EQ(decoder->positionMs(), target + 250);
    }
    decoder->seekTo(-40);
    EXPECT_EQ(decoder->positionMs(), 0);
    // Moves the position away from 0 first; otherwise the check after startTrack would pass even
    // if startTrack reset nothing.
    renderMs(*decoder, 100);
    decoder->startTrack(0);
    EXPECT_EQ(decoder->positionMs(), 0);
}

TYPED_TEST_P(DecoderContractTest, AFadeIsSilentFromItsEndAndEndsTheTrack) {
    auto decoder = this->started();
    // The fade starts at 500 ms and lasts 500 ms, so silence begins at 1000 ms. The first 500 ms
    // are at full level, and the next 510 ms carry the position to 1010 ms, just past the end.
    decoder->setFade(500, 500);
    EXPECT_GT(rmsOf(renderMs(*decoder, 500)), 0.01);
    EXPECT_FALSE(decoder->trackEnded());
    renderMs(*decoder, 510);
    EXPECT_TRUE(decoder->trackEnded());
    EXPECT_TRUE(allZero(renderMs(*decoder, 100)));

    // A seek back before the fade's end plays again, under the same fade.
    decoder->seekTo(0);
    EXPECT_FALSE(decoder->trackEnded());
    EXPECT_GT(rmsOf(renderMs(*decoder, 400)), 0.01);
    renderMs(*decoder, 610);
    EXPECT_TRUE(decoder->trackEnded());

    decoder->setFade(-5, -5);  // as 0, 0: silent at once
    // The fade now ends at 0, so even the start of the track counts as ended; a seek to 0 no
    // longer brings the sound back as it did above.
    decoder->seekTo(0);
    EXPECT_TRUE(allZero(renderMs(*decoder, 20)));
    EXPECT_TRUE(decoder->trackEnded());
}

TYPED_TEST_P(DecoderContractTest, TracksOutsideTheRangeAreRefused) {
    auto decoder = this->started();
    // Tracks count from 0, so TRACKS is the first number past the end. startTrack and trackInfo
    // must refuse it with the same sentence and the same kind.
    for (std::int32_t track : {TypeParam::TRACKS, -1}) {
        EXPECT_EQ(failureOf([&] { decoder->startTrack(track); }), TypeParam::outOfRange(track));
        EXPECT_EQ(failureOf([&] { decoder->trackInfo(track); }), TypeParam::outOfRange(track));
        EXPECT_EQ(kindOf([&] { decoder->startTrack(track); }), api::FailureKind::NO_SUCH_TRACK);
        EXPECT_EQ(kindOf([&] { decoder->trackInfo(track); }), api::FailureKind::NO_SUCH_TRACK);
    }
    EXPECT_NO_THROW(decoder->trackInfo(TypeParam::TRACKS - 1));
    EXPECT_NO_THROW(decoder->startTrack(TypeParam::TRACKS - 1));
}

TYPED_TEST_P(DecoderContractTest, AClosedDecoderRefusesWorkButKeepsItsShape) {
    auto decoder = this->started();
    decoder->close();
    // Closing twice must do no harm, so an owner need not remember whether it has already closed
    // the decoder.
    decoder->close();
    EXPECT_EQ(decoder->format(), (api::PcmFormat{RATE, 2}));
    EXPECT_EQ(decoder->trackCount(), TypeParam::TRACKS);
    std::vector<std::int16_t> buffer(8);
    EXPECT_EQ(decoder->render(buffer, 1), 0);  // argument checks come first
    // The track range is checked before the closed state, so a bad track number keeps its own
    // sentence even now. The calls listed below therefore use valid arguments, which leaves the
    // closed state as the one reason to fail.
    EXPECT_EQ(failureOf([&] { decoder->startTrack(TypeParam::TRACKS); }), TypeParam::outOfRange(TypeParam::TRACKS));
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"positionMs", [&] { (void)decoder->positionMs(); }}, {"trackEnded", [&] { (void)decoder->trackEnded(); }},
        {"render", [&] { decoder->render(buffer, 8); }},      {"seekTo", [&] { decoder->seekTo(10); }},
        {"setFade", [&] { decoder->setFade(0, 10); }},        {"startTrack", [&] { decoder->startTrack(0); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(failureOf(call), "Decoder is closed") << name;
        EXPECT_EQ(kindOf(call), api::FailureKind::PLAYER_STOPPED) << name;
    }
    if (TypeParam::INFO_WHEN_CLOSED) {
        EXPECT_NO_THROW(decoder->trackInfo(0));
    } else {
        EXPECT_EQ(failureOf([&] { decoder->trackInfo(0); }), "Decoder is closed");
    }
}

// GoogleTest requires every TYPED_TEST_P of the suite to be listed here; a new test has to be
// added by name as well.
REGISTER_TYPED_TEST_SUITE_P(DecoderContractTest, OpensAtRatesFrom8000To192000Only,
                            RendersEvenCountsOfTheToneAndChecksTheCount, SeeksLandWhereAskedAndNegativePositionsAreZero,
                            AFadeIsSilentFromItsEndAndEndsTheTrack, TracksOutsideTheRangeAreRefused,
                            AClosedDecoderRefusesWorkButKeepsItsShape);

}  // namespace orv::playback::decoders::testing
