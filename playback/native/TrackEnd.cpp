#include "playback/native/TrackEnd.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace orv::playback::native {

namespace {

// Fade lengths up to this keep sample * frames-left within 64 bits.
constexpr std::int64_t NARROW_FADE = std::numeric_limits<std::int64_t>::max() / 32768;

// A sample of the near-silence that ends a track.
bool quiet(std::int16_t s) {
    return s >= -TrackEnd::QUIET_LEVEL && s <= TrackEnd::QUIET_LEVEL;
}

// How many samples at the end of `samples` are near-silence. Music's spans end loud, where this stops at once;
// otherwise the search goes back a stretch at a time, each looked at whole (a loop without an early exit, which
// vectorises), and into the first stretch that holds a loud sample.
std::size_t quietTail(std::span<const std::int16_t> samples) {
    constexpr std::size_t STRETCH = 64;
    if (!samples.empty() && !quiet(samples.back())) {
        return 0;
    }
    std::size_t end = samples.size();
    while (end > 0) {
        const std::size_t begin = end > STRETCH ? end - STRETCH : 0;
        bool loud = false;
        for (std::size_t i = begin; i < end; ++i) {
            loud |= !quiet(samples[i]);
        }
        if (loud) {
            const auto last = std::find_if_not(samples.rbegin() + static_cast<std::ptrdiff_t>(samples.size() - end),
                                               samples.rend(), quiet);
            return static_cast<std::size_t>(last - samples.rbegin());
        }
        end = begin;
    }
    return samples.size();
}

}  // namespace

std::int64_t TrackEnd::framesOf(std::int64_t ms, std::int32_t rate) {
    const __int128 frames = static_cast<__int128>(std::max<std::int64_t>(ms, 0)) * std::max(rate, 0) / 1000;
    return static_cast<std::int64_t>(std::min<__int128>(frames, MAX_FRAMES));
}

void TrackEnd::setFade(std::int64_t startFrame, std::int64_t lengthFrames, std::int64_t position) {
    fadeStart_ = std::clamp<std::int64_t>(startFrame, 0, MAX_FRAMES);
    fadeLength_ = std::clamp<std::int64_t>(lengthFrames, 0, MAX_FRAMES);
    if (!over_ && position < fadeStart_ + fadeLength_) {
        ended_ = false;
    }
}

void TrackEnd::clearFade() {
    fadeStart_ = -1;
    fadeLength_ = 0;
}

void TrackEnd::restart() {
    ended_ = false;
    over_ = false;
    silentRun_ = 0;
}

std::int16_t TrackEnd::faded(std::int16_t sample, std::int64_t frame) const {
    const std::int64_t left = fadeStart_ + fadeLength_ - frame;
    if (fadeLength_ <= NARROW_FADE) {
        return static_cast<std::int16_t>(sample * left / fadeLength_);
    }
    return static_cast<std::int16_t>(static_cast<__int128>(sample) * left / fadeLength_);
}

void TrackEnd::applyFadeAndQuiet(std::span<std::int16_t> samples, std::int32_t channels, std::int64_t position) {
    const auto width = static_cast<std::size_t>(channels);
    const auto frames = static_cast<std::int64_t>(samples.size() / width);
    const bool fading = fadeStart_ >= 0 && position + frames > fadeStart_;
    if (!fading && quietFrames_ <= 0) {
        return;
    }
    if (!fading) {
        // The run of near-silence only: it goes on through the span, or starts again after its last loud frame.
        const std::span<std::int16_t> whole = samples.first(static_cast<std::size_t>(frames) * width);
        // Whole frames after the loud sample's.
        const auto after = static_cast<std::int64_t>(quietTail(whole)) / channels;
        silentRun_ = after == frames ? silentRun_ + frames : after;
        if (silentRun_ >= quietFrames_) {
            ended_ = true;
        }
        return;
    }
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::int64_t frame = position + i;
        const std::span<std::int16_t> one = samples.subspan(static_cast<std::size_t>(i) * width, width);
        if (frame >= fadeStart_) {
            if (frame - fadeStart_ >= fadeLength_) {
                std::fill(one.begin(), samples.end(), std::int16_t{0});
                ended_ = true;
                return;
            }
            for (std::int16_t& s : one) {
                s = faded(s, frame);
            }
        }
        if (quietFrames_ > 0) {
            silentRun_ = std::all_of(one.begin(), one.end(), quiet) ? silentRun_ + 1 : 0;
        }
    }
    if (quietFrames_ > 0 && silentRun_ >= quietFrames_) {
        ended_ = true;
    }
}

}  // namespace orv::playback::native
