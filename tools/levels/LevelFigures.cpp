#include "tools/levels/LevelFigures.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/fixtures/FmTesting.hpp"

namespace orv::tools::levels {

namespace {

using machines::chips::LIMIT_KNEE;

constexpr std::int64_t ROOM = 32767 - LIMIT_KNEE;

double dbOf(double ratio) {
    return ratio > 0 ? 20 * std::log10(ratio) : -200.0;
}

}  // namespace

std::int32_t beforeLimiter(std::int16_t sample) {
    const std::int64_t magnitude = sample < 0 ? -std::int64_t{sample} : std::int64_t{sample};
    if (magnitude <= LIMIT_KNEE) {
        return sample;
    }
    // y = KNEE + R e / (e + R) gives e = R b / (R - b) with b = y - KNEE; the division's rounding left b up to one
    // short, so the middle of that step is taken.
    const double b = static_cast<double>(std::min(magnitude, std::int64_t{32766}) - LIMIT_KNEE) + 0.5;
    const auto over = static_cast<std::int64_t>(std::lround(ROOM * b / (ROOM - b)));
    const std::int64_t before = LIMIT_KNEE + over;
    return static_cast<std::int32_t>(sample < 0 ? -before : before);
}

LevelFigures measureLevels(std::span<const std::int16_t> interleaved, std::int32_t sampleRate) {
    LevelFigures figures;
    const std::size_t frames = interleaved.size() / 2;
    figures.samples = static_cast<std::int64_t>(2 * frames);
    const auto window = static_cast<std::size_t>(sampleRate / 10);
    double signal = 0;
    double taken = 0;
    std::int64_t peak = 0;
    std::vector<std::int32_t> heights(2 * frames);
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        const std::int16_t out = interleaved[i];
        const std::int32_t before = beforeLimiter(out);
        figures.bent += before != out ? 1 : 0;
        peak = std::max<std::int64_t>(peak, std::abs(before));
        heights[i] = std::abs(before);
        signal += static_cast<double>(before) * before;
        taken += static_cast<double>(before - out) * (before - out);
        if ((i + 1) % (2 * window) == 0) {
            ++figures.windows;
            const double ratioDb = signal > 0 && taken > 0 ? 10 * std::log10(taken / signal) : -200.0;
            figures.worstWindowDb = std::max(figures.worstWindowDb, ratioDb);
            figures.changedWindows += ratioDb > CHANGED_WINDOW_DB ? 1 : 0;
            signal = 0;
            taken = 0;
        }
    }
    figures.peakDb = dbOf(static_cast<double>(peak) / 32768.0);
    if (!heights.empty()) {
        const auto passed = static_cast<std::size_t>(static_cast<double>(heights.size()) * BENT_SHARE);
        const auto at = heights.end() - 1 - static_cast<std::ptrdiff_t>(passed);
        std::nth_element(heights.begin(), at, heights.end());
        figures.ceilingDb = dbOf(*at / 32768.0);
    }
    std::vector<std::int16_t> left(frames);
    std::vector<std::int16_t> right(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        left[f] = interleaved[2 * f];
        right[f] = interleaved[2 * f + 1];
    }
    figures.medianSecondDb = machines::fmtesting::medianSecondLevelDb(left, right, sampleRate);
    return figures;
}

}  // namespace orv::tools::levels
