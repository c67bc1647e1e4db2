#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "playback/api/AudioDecoder.hpp"
#include "playback/native/GsfPlayer.hpp"

namespace orv::playback::decoders {

// One Game Boy Advance song open in the native GSF player; exactly one track. The track information read at
// opening is given on a closed decoder too.
// Thread affinity: one thread at a time (the decoder thread); takes no lock.
class GsfDecoder final : public api::AudioDecoder {
  public:
    GsfDecoder(native::GsfPlayerPtr player, api::DecoderTrackInfo info, api::PcmFormat format,
               native::GsfSeekStop seekStop = {});

    // Only track 0; throws AudioDecodeException "Track <track> is out of range: a GSF file is one song".
    static void checkTrack(std::int32_t track);

    // Both when the player lands restarts and seeks where a straight run does (mGBA's sound buffers are kept with
    // its saved states).
    bool startForgetsRenders() const override { return landsAsStraightRun_; }
    bool seekForgetsRenders() const override { return landsAsStraightRun_; }

  private:
    std::string outOfRange(std::int32_t track) const override;
    std::int64_t positionMsOf() const override;
    bool trackEndedOf() const override;
    void closePlayer() override;
    void renderInto(std::span<std::int16_t> samples) override;
    void seekToMs(std::int64_t positionMs) override;
    void setFadeMs(std::int64_t startMs, std::int64_t lengthMs) override;
    void startTrackAt(std::int32_t track) override;
    api::DecoderTrackInfo trackInfoOf(std::int32_t track) override;

    native::GsfPlayerPtr player_;
    api::DecoderTrackInfo info_;
    native::GsfSeekStop seekStop_;
    bool landsAsStraightRun_;
};

}  // namespace orv::playback::decoders
