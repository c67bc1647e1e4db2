#pragma once

#include <cstdint>
#include <span>

#include "playback/api/AudioDecoder.hpp"
#include "playback/native/KssPlayer.hpp"

namespace orv::playback::linux {

// One KSS file open in the native KSS player. No song plays until startTrack: until then it renders silence.
// Every song's track information is the same and is given on a closed decoder too.
// Thread affinity: one thread at a time (the decoder thread); takes no lock.
class KssDecoder final : public api::AudioDecoder {
  public:
    // Takes sole ownership of `player` (freed by close() or the destructor).
    // `seekStop`, when given, is asked between emulated chunks of every seek: true stops the seek early.
    KssDecoder(native::KssPlayerPtr player, api::PcmFormat format, std::int32_t trackCount,
               native::KssSeekStop seekStop = {});

  private:
    std::int64_t positionMsOf() const override;
    bool trackEndedOf() const override;
    void closePlayer() override;
    void renderInto(std::span<std::int16_t> samples) override;
    void seekToMs(std::int64_t positionMs) override;
    void setFadeMs(std::int64_t startMs, std::int64_t lengthMs) override;
    void startTrackAt(std::int32_t track) override;
    api::DecoderTrackInfo trackInfoOf(std::int32_t track) override;

    native::KssPlayerPtr player_;
    native::KssSeekStop seekStop_;
};

}  // namespace orv::playback::linux
