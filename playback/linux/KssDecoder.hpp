#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "playback/api/AudioDecoder.hpp"
#include "playback/native/KssPlayer.hpp"

namespace orv::playback::linux {

// One KSS file open in the native KSS player. No song plays until startTrack: until then it renders silence.
// Thread affinity: one thread at a time (the decoder thread); takes no lock.
class KssDecoder final : public api::AudioDecoder {
  public:
    // Takes sole ownership of `player` (freed by close() or the destructor).
    // `seekStop`, when given, is asked between emulated chunks of every seek: true stops the seek early.
    KssDecoder(std::unique_ptr<native::KssPlayer> player, api::PcmFormat format, std::int32_t trackCount,
               native::KssSeekStop seekStop = {});
    ~KssDecoder() override;
    KssDecoder(const KssDecoder&) = delete;
    KssDecoder& operator=(const KssDecoder&) = delete;

    api::PcmFormat format() const override { return format_; }
    std::int64_t positionMs() const override;
    std::int32_t trackCount() const override { return trackCount_; }
    bool trackEnded() const override;
    void close() override;
    std::int32_t render(std::span<std::int16_t> buffer, std::int32_t sampleCount) override;
    // Negative positions as 0.
    void seekTo(std::int64_t positionMs) override;
    // Negative values as 0.
    void setFade(std::int64_t startMs, std::int64_t lengthMs) override;
    void startTrack(std::int32_t track) override;
    // The shared information of every KSS song; the player is not consulted.
    api::DecoderTrackInfo trackInfo(std::int32_t track) override;

  private:
    native::KssPlayer* openPlayer() const;
    void checkTrack(std::int32_t track) const;

    std::unique_ptr<native::KssPlayer> player_;
    api::PcmFormat format_;
    std::int32_t trackCount_;
    native::KssSeekStop seekStop_;
};

}  // namespace orv::playback::linux
