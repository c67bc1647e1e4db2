#pragma once

#include <cstdint>
#include <limits>
#include <span>

namespace orv::playback::native {

// How every player ends a track: a linear fade from a start frame over a length of frames down to silence, where
// the track ends, and, when asked for, an end after a run of near-silence. Frame counts from milliseconds
// saturate at MAX_FRAMES, so start plus length never overflows, and the level of a faded sample is computed
// wide, so that no fade length overflows it: sample * (frames left in the fade) / length, rounded toward zero.
// Thread affinity: that of its player.
class TrackEnd {
  public:
    static constexpr std::int64_t MAX_FRAMES = std::numeric_limits<std::int64_t>::max() / 4;
    // A sample within -7..7 counts as near-silence.
    static constexpr std::int32_t QUIET_LEVEL = 7;
    // Eight seconds of near-silence end a track that ends on silence.
    static constexpr std::int64_t QUIET_SECONDS = 8;

    // Frames of `ms` (negative as 0) at `rate` Hz, saturated at MAX_FRAMES.
    static std::int64_t framesOf(std::int64_t ms, std::int32_t rate);

    // `quietFrames`: the run of near-silence that ends the track; 0: silence never ends it.
    explicit TrackEnd(std::int64_t quietFrames = 0) : quietFrames_(quietFrames) {}

    // The fade from frame `startFrame` over `lengthFrames` frames (both saturated at MAX_FRAMES); clears an end
    // that a fade or a run of near-silence made when the new fade ends after `position`. An end made by end()
    // (the music itself is over) stays: no fade brings it back.
    void setFade(std::int64_t startFrame, std::int64_t lengthFrames, std::int64_t position);
    void clearFade();
    // Not ended, no run of near-silence; the fade stays.
    void restart();
    // The music is over: nothing sounds until restart().
    void end() {
        ended_ = true;
        over_ = true;
    }
    bool ended() const { return ended_; }
    bool hasFade() const { return fadeStart_ >= 0; }
    // A fade is set and frame `position` lies at or after its end.
    bool fadeOverAt(std::int64_t position) const { return fadeStart_ >= 0 && position >= fadeStart_ + fadeLength_; }
    // Whether apply() over `frames` frames from frame `position` (at least 1) may end the track: it has ended, the
    // fade ends within them, or a run of near-silence could reach its length there.
    bool mayEndWithin(std::int64_t position, std::int64_t frames) const {
        return ended_ || fadeOverAt(position + frames - 1) || (quietFrames_ > 0 && silentRun_ + frames >= quietFrames_);
    }

    // Applies the fade to `samples` (frames of `channels` interleaved channels, the first at frame `position`)
    // and counts their near-silence: past the fade's end the rest is zeroed and the track ends; after the whole
    // span the track ends too once the run of near-silence reached its length.
    // Inline for the common span that lies before any fade with no silence to count: it is left as it is.
    void apply(std::span<std::int16_t> samples, std::int32_t channels, std::int64_t position) {
        if (quietFrames_ > 0 ||
            (fadeStart_ >= 0 && position + static_cast<std::int64_t>(samples.size()) / channels > fadeStart_)) {
            applyFadeAndQuiet(samples, channels, position);
        }
    }

  private:
    void applyFadeAndQuiet(std::span<std::int16_t> samples, std::int32_t channels, std::int64_t position);
    std::int16_t faded(std::int16_t sample, std::int64_t frame) const;

    std::int64_t quietFrames_;
    std::int64_t fadeStart_ = -1;  // -1: no fade
    std::int64_t fadeLength_ = 0;
    std::int64_t silentRun_ = 0;  // consecutive frames of near-silence
    bool ended_ = false;
    bool over_ = false;  // ended by end(): a new fade does not clear it
};

}  // namespace orv::playback::native
