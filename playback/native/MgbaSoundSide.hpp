#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct mCore;
struct blip_t;
struct GBAAudio;

namespace orv::playback::native {

// What the sound of a GBA core depends on beyond mGBA's saved state: the last sample each side gave its
// band-limited buffer, where in the buffer's frame the next one goes, and both buffers (their fraction, their
// integrator and the steps not yet read). A saved state loaded without them sounds unlike a straight run for a
// while (the buffers start from nothing, the first step from the wrong level); with them, exactly like it.
// The buffers are opaque to mGBA's users: their layout (blip_buf 1.1.0's) is checked against a cleared buffer at
// its rates before one is kept, and a library laid out otherwise has no sound side here.
// Thread affinity: that of its core's player.
class MgbaSoundSide {
  public:
    // The sound side of `core` (a GBA core whose sound buffers were just cleared, at `sampleRate`), or none.
    static std::optional<MgbaSoundSide> of(mCore* core, std::int32_t sampleRate);

    // How many bytes save() writes.
    std::size_t bytes() const { return SCALARS + 2 * bufferBytes_; }
    void save(std::span<std::uint8_t> into) const;
    // Sets what save() wrote, into the core it was saved from.
    void load(std::span<const std::uint8_t> from) const;

  private:
    static constexpr std::size_t SCALARS = 2 + 2 + 4;

    MgbaSoundSide(GBAAudio* audio, blip_t* left, blip_t* right, std::size_t bufferBytes)
        : audio_(audio), left_(left), right_(right), bufferBytes_(bufferBytes) {}

    GBAAudio* audio_;
    blip_t* left_;
    blip_t* right_;
    std::size_t bufferBytes_;  // each buffer's, head and samples
};

}  // namespace orv::playback::native
