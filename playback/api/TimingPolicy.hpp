#pragma once

#include <cstdint>

namespace orv::playback::api {

// The defaults for tracks without their own timing, in ms. Made afresh from the preferences at each track load.
class TimingPolicy {
  public:
    // Throws std::invalid_argument "defaultLengthMs must be positive" for a length of 0 or less, then
    // "defaultFadeMs must not be negative" for a negative fade.
    TimingPolicy(std::int64_t defaultLengthMs, std::int64_t defaultFadeMs);

    std::int64_t defaultLengthMs() const { return defaultLengthMs_; }
    std::int64_t defaultFadeMs() const { return defaultFadeMs_; }

    bool operator==(const TimingPolicy&) const = default;

  private:
    std::int64_t defaultLengthMs_;
    std::int64_t defaultFadeMs_;
};

// The timing of the loaded track in ms: the fade starts at `lengthMs` and lasts `fadeMs`; the track's duration
// is their sum.
struct TrackTiming {
    std::int64_t lengthMs = 0;
    std::int64_t fadeMs = 0;

    bool operator==(const TrackTiming&) const = default;
};

}  // namespace orv::playback::api
