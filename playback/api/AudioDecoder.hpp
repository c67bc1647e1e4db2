#pragma once

#include <cstdint>
#include <span>

#include "playback/api/SourceInfo.hpp"

namespace orv::playback::api {

// One open music file rendering interleaved 16-bit stereo for one track at a time.
// Thread affinity: not safe for concurrent use; one decoder is driven by one thread.
class AudioDecoder {
  public:
    virtual ~AudioDecoder() = default;

    // The rate given at opening, 2 channels.
    virtual PcmFormat format() const = 0;
    // Position of the rendered stream of the current track, in ms.
    virtual std::int64_t positionMs() const = 0;
    virtual std::int32_t trackCount() const = 0;
    // The current track has played out (fade finished, or the player's own end rule).
    virtual bool trackEnded() const = 0;
    // Frees the player; the decoder is not used afterwards.
    virtual void close() = 0;
    // Fills the first samples of `buffer` with interleaved left/right samples and returns how many were written:
    // an even number, 0 when fewer than 2 were asked. `sampleCount` may not exceed the buffer's length.
    virtual std::int32_t render(std::span<std::int16_t> buffer, std::int32_t sampleCount) = 0;
    virtual void seekTo(std::int64_t positionMs) = 0;
    // The track fades out from `startMs` over `lengthMs` and then ends.
    virtual void setFade(std::int64_t startMs, std::int64_t lengthMs) = 0;
    // Starts that track from 0 ms; a number outside 0 .. trackCount() - 1 fails.
    virtual void startTrack(std::int32_t track) = 0;
    virtual DecoderTrackInfo trackInfo(std::int32_t track) = 0;
};

}  // namespace orv::playback::api
