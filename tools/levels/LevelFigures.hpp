#pragma once

#include <cstdint>
#include <span>

namespace orv::tools::levels {

// What a full render of a song tells about its level and the limiter's work in it. The signal before the limiter
// is taken back from the 16-bit output by undoing limitSample, whose knee curve is strictly increasing: a sample
// past the knee was bent, and its height before the bend follows from its height after it.
struct LevelFigures {
    std::int64_t samples = 0;  // both channels' samples
    std::int64_t bent = 0;     // samples past the limiter's knee
    std::int64_t windows = 0;  // whole 100 ms windows of frames
    // Windows in which what the limiter took away is more than -40 dB against the signal (both channels).
    std::int64_t changedWindows = 0;
    double worstWindowDb = -200;  // the largest such ratio over the windows
    double peakDb = -200;         // the highest sample before the limiter, relative to 32768
    // The height that BENT_SHARE of the samples pass before the limiter: at a level that puts it at the knee,
    // the limiter bends no more than that share.
    double ceilingDb = -200;
    double medianSecondDb = -200;  // the level per second of the output, its median (see medianSecondLevelDb)

    double bentPercent() const { return samples == 0 ? 0 : 100.0 * static_cast<double>(bent) / samples; }
    double changedPercent() const { return windows == 0 ? 0 : 100.0 * static_cast<double>(changedWindows) / windows; }
    bool operator==(const LevelFigures&) const = default;
};

// The share of the samples the limiter may bend in a song that fits: 0.01 %.
inline constexpr double BENT_SHARE = 1e-4;

// The threshold of a changed window: what the limiter took away against the signal, in dB.
inline constexpr double CHANGED_WINDOW_DB = -40.0;

// The height of a limiter output sample before the limiter (the inverse of limitSample, to within the rounding
// of its division): samples within the knee as they are.
std::int32_t beforeLimiter(std::int16_t sample);

// The figures of `interleaved` stereo frames at `sampleRate` Hz.
LevelFigures measureLevels(std::span<const std::int16_t> interleaved, std::int32_t sampleRate);

}  // namespace orv::tools::levels
