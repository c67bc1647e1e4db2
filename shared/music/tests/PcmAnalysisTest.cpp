#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "shared/music/PcmAnalysis.hpp"

namespace orv::shared::music {
namespace {

// Stereo int16 and float signals built in code, each with a known level and pitch.
std::vector<int16_t> squareWave(double hz, int rate, int frames, int16_t high, int16_t low) {
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i) {
        const double phase = std::fmod(i * hz / rate, 1.0);
        const int16_t v = phase < 0.5 ? high : low;
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

TEST(PcmAnalysisTest, MeasuresLevelAndPitchOfSquareWaves) {
    struct Case {
        double hz;
        int rate;
        int16_t high, low;
        double rms;
    };
    const std::vector<Case> cases = {
        {440.0, 48000, 16384, -16384, 0.5},
        {1000.0, 44100, 32767, -32768, 1.0},
        {61.7, 32000, 8192, -8192, 0.25},
        {440.0, 48000, 20000, 0, 10000.0 / 32768},  // unipolar: the offset is not sound
    };
    for (const Case& c : cases) {
        const auto pcm = squareWave(c.hz, c.rate, c.rate, c.high, c.low);
        const PcmMeasure m = measurePcm(std::span<const int16_t>(pcm), 2, c.rate);
        EXPECT_NEAR(m.rms, c.rms, 0.01) << c.hz;
        EXPECT_NEAR(m.dominantHz, c.hz, c.hz * 0.002) << c.hz;
    }
}

TEST(PcmAnalysisTest, FloatSineWithLowNoiseKeepsItsPitch) {
    const int rate = 48000;
    std::vector<float> pcm;
    for (int i = 0; i < rate / 2; ++i) {
        // A sine of amplitude 0.5 with a small alternating ripple near every crossing.
        const double s = 0.5 * std::sin(2 * std::numbers::pi * 523.25 * i / rate) + ((i & 1) ? 0.004 : -0.004);
        pcm.push_back(static_cast<float>(s));
    }
    const PcmMeasure m = measurePcm(std::span<const float>(pcm), 1, rate);
    EXPECT_NEAR(m.rms, 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(m.dominantHz, 523.25, 523.25 * 0.002);
}

TEST(PcmAnalysisTest, SilenceAndConstantsHaveNoLevelOrPitch) {
    const std::vector<std::vector<int16_t>> quiet = {
        {}, std::vector<int16_t>(4800, 0), std::vector<int16_t>(4800, 1234)};
    for (const auto& pcm : quiet) {
        const PcmMeasure m = measurePcm(std::span<const int16_t>(pcm), 2, 48000);
        EXPECT_EQ(m.rms, 0.0);
        EXPECT_EQ(m.dominantHz, 0.0);
    }
}

TEST(PcmAnalysisTest, RefusesNoChannelsAndNoRate) {
    const std::vector<int16_t> pcm(16, 0);
    EXPECT_THROW(measurePcm(std::span<const int16_t>(pcm), 0, 48000), std::invalid_argument);
    EXPECT_THROW(measurePcm(std::span<const int16_t>(pcm), 2, 0), std::invalid_argument);
}

}  // namespace
}  // namespace orv::shared::music
