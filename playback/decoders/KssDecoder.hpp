#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "playback/api/AudioDecoder.hpp"
#include "playback/native/KssPlayer.hpp"

namespace orv::playback::decoders {

// One file open in the native KSS player, on whichever of our machines plays it (a KSS file's MSX, an SGC file's
// Sega console, the VGM player, an NSF file's Famicom). A start that the machine cannot make fails with the
// machine's sentence (MusicMachine::failure). No song plays until startTrack: until then it renders silence. The track
// information is given at construction and on a closed decoder too.
// Thread affinity: one thread at a time (the decoder thread); takes no lock.
class KssDecoder final : public api::AudioDecoder {
  public:
    // Takes sole ownership of `player` (freed by close() or the destructor).
    // `seekStop`, when given, is asked between emulated chunks of every seek: true stops the seek early.
    // `tracks` holds one entry per track.
    KssDecoder(native::KssPlayerPtr player, api::PcmFormat format, std::vector<api::DecoderTrackInfo> tracks,
               native::KssSeekStop seekStop = {});

    // A start resets the machine; a seek restores a saved state (each one as a straight run left it) or emulates
    // on from a restart or from where it stands, and its end and near-silence count start afresh.
    bool startForgetsRenders() const override { return true; }
    bool seekForgetsRenders() const override { return true; }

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
    std::vector<api::DecoderTrackInfo> tracks_;
    native::KssSeekStop seekStop_;
};

}  // namespace orv::playback::decoders
