#pragma once

#include <cstdint>
#include <span>

#include "playback/api/AudioDecoder.hpp"
#include "playback/native/GsfPlayer.hpp"

namespace orv::playback::linux {

// One Game Boy Advance song open in the native GSF player; exactly one track.
// Thread affinity: one thread at a time (the decoder thread); takes no lock.
class GsfDecoder final : public api::AudioDecoder {
  public:
    GsfDecoder(native::GsfPlayerPtr player, api::DecoderTrackInfo info, api::PcmFormat format,
               native::GsfSeekStop seekStop = {});

    api::PcmFormat format() const override { return format_; }
    std::int64_t positionMs() const override;
    std::int32_t trackCount() const override { return 1; }
    bool trackEnded() const override;
    void close() override;
    std::int32_t render(std::span<std::int16_t> buffer, std::int32_t sampleCount) override;
    // Negative positions as 0.
    void seekTo(std::int64_t positionMs) override;
    // Negative values as 0.
    void setFade(std::int64_t startMs, std::int64_t lengthMs) override;
    void startTrack(std::int32_t track) override;
    // The information read at opening; works on a closed decoder too.
    api::DecoderTrackInfo trackInfo(std::int32_t track) override;

    // Only track 0; throws AudioDecodeException "Track <track> is out of range: a GSF file is one song".
    static void checkTrack(std::int32_t track);

  private:
    native::GsfPlayer* openPlayer() const;

    native::GsfPlayerPtr player_;
    api::DecoderTrackInfo info_;
    api::PcmFormat format_;
    native::GsfSeekStop seekStop_;
};

}  // namespace orv::playback::linux
