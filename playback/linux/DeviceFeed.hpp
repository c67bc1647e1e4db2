#pragma once

#include <cstdint>
#include <vector>

#include "playback/native/AudioRing.hpp"

namespace orv::playback::linux {

// The audio device callback's work: drains the ring into one buffer of interleaved float stereo. The channel
// buffers are made at construction, so fill() never allocates or locks.
// Thread affinity: fill on the device's audio thread only.
class DeviceFeed {
  public:
    // `ring` must outlive the feed; `blockFrames` is the largest piece taken from the ring at once.
    DeviceFeed(native::AudioRing* ring, int blockFrames);

    // Writes `frames` interleaved stereo frames to `out`: what the ring holds, then silence.
    void fill(float* out, int frames);
    // SDL's callback: `state` is a DeviceFeed, `length` in bytes.
    static void callback(void* state, std::uint8_t* stream, int length);

  private:
    native::AudioRing* ring_;
    std::vector<float> left_;
    std::vector<float> right_;
};

}  // namespace orv::playback::linux
