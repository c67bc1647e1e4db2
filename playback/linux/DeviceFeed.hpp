#pragma once

#include <cstdint>
#include <vector>

#include "playback/linux/DeviceTakes.hpp"
#include "playback/native/AudioRing.hpp"

namespace orv::playback::linux {

// The audio device callback's work: drains the ring into one buffer of interleaved float stereo. The channel
// buffers are made at construction, so fill() never allocates or locks.
// Thread affinity: fill on the device's audio thread only.
class DeviceFeed {
  public:
    // The frames the device asks for at each callback (about 85 ms at 48,000 Hz): it takes them from the ring in
    // blocks of this size, one block a callback. Each callback wakes the device's thread, and two blocks every
    // 85 ms cost the machine more than one (on a laptop, its battery); what the device took before a pause or a
    // seek still plays, so a pause is heard at most one block late.
    static constexpr int DEVICE_FRAMES = 4096;

    // `ring` must outlive the feed; `blockFrames` is the largest piece taken from the ring at once; `takes`, when
    // given, hears of every callback's take (and must outlive the feed).
    DeviceFeed(native::AudioRing* ring, int blockFrames, DeviceTakes* takes = nullptr);

    // Writes `frames` interleaved stereo frames to `out`: what the ring holds, then silence.
    void fill(float* out, int frames);
    // SDL's callback: `state` is a DeviceFeed, `length` in bytes.
    static void callback(void* state, std::uint8_t* stream, int length);

  private:
    native::AudioRing* ring_;
    DeviceTakes* takes_;
    std::vector<float> left_;
    std::vector<float> right_;
};

}  // namespace orv::playback::linux
