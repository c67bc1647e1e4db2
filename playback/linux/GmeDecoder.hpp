#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "playback/api/AudioDecoder.hpp"

struct Music_Emu;

namespace orv::playback::linux {

// One file open in game-music-emu. libgme's own playback limit is switched off: the decoder keeps its own
// frame position and applies the fade itself (linear, from the fade start down to silence at its end).
// Thread affinity: one thread at a time (the decoder thread); takes no lock.
class GmeDecoder final : public api::AudioDecoder {
  public:
    // Takes sole ownership of `handle` (freed by close() or the destructor) and of `fileBytes`, which libgme
    // reads in place for as long as the handle lives.
    GmeDecoder(Music_Emu* handle, std::vector<std::uint8_t> fileBytes, api::PcmFormat format, std::int32_t trackCount);
    ~GmeDecoder() override;
    GmeDecoder(const GmeDecoder&) = delete;
    GmeDecoder& operator=(const GmeDecoder&) = delete;

    api::PcmFormat format() const override { return format_; }
    std::int64_t positionMs() const override;
    std::int32_t trackCount() const override { return trackCount_; }
    // The own fade has played out, or libgme ended the track (end of data, or long silence).
    bool trackEnded() const override;
    void close() override;
    std::int32_t render(std::span<std::int16_t> buffer, std::int32_t sampleCount) override;
    // Clamped into 0..2147483647 ms.
    void seekTo(std::int64_t positionMs) override;
    // Both clamped into 0..2147483647 ms.
    void setFade(std::int64_t startMs, std::int64_t lengthMs) override;
    void startTrack(std::int32_t track) override;
    api::DecoderTrackInfo trackInfo(std::int32_t track) override;

  private:
    Music_Emu* openHandle() const;
    void checkTrack(std::int32_t track) const;
    std::int64_t msToFrames(std::int64_t ms) const;
    void applyFade(std::span<std::int16_t> samples);

    Music_Emu* handle_;
    std::vector<std::uint8_t> fileBytes_;
    api::PcmFormat format_;
    std::int32_t trackCount_;
    std::int64_t frame_ = 0;            // frames rendered since the track started (or since the seek target)
    std::int64_t fadeStartFrame_ = -1;  // -1: no fade set
    std::int64_t fadeFrames_ = 0;
};

}  // namespace orv::playback::linux
