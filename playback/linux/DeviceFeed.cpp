#include "playback/linux/DeviceFeed.hpp"

#include <algorithm>

namespace orv::playback::linux {

DeviceFeed::DeviceFeed(native::AudioRing* ring, int blockFrames, DeviceTakes* takes)
    : ring_(ring),
      takes_(takes),
      left_(static_cast<std::size_t>(blockFrames)),
      right_(static_cast<std::size_t>(blockFrames)) {}

void DeviceFeed::fill(float* out, int frames) {
    if (takes_ != nullptr) {
        takes_->took();
    }
    const int block = static_cast<int>(left_.size());
    while (frames > 0) {
        const int n = std::min(frames, block);
        native::zv_ring_read(ring_, left_.data(), right_.data(), n);
        for (int i = 0; i < n; ++i) {
            out[2 * i] = left_[static_cast<std::size_t>(i)];
            out[2 * i + 1] = right_[static_cast<std::size_t>(i)];
        }
        out += 2 * n;
        frames -= n;
    }
}

void DeviceFeed::callback(void* state, std::uint8_t* stream, int length) {
    static_cast<DeviceFeed*>(state)->fill(reinterpret_cast<float*>(stream),
                                          length / static_cast<int>(2 * sizeof(float)));
}

}  // namespace orv::playback::linux
