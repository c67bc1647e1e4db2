#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/api/SourceInfo.hpp"
#include "playback/native/GsfPlayer.hpp"

namespace orv::playback::decoders {

// Puts the native GSF player behind the decoder interfaces: a GSF or miniGSF file on its own, or an "FTSB"
// source bundle carrying the song first and its library files after it. A GSF file holds one song.
// Thread affinity: any thread; holds no state but the seek stop it hands to its decoders.
class GsfDecoderFactory final : public api::AudioDecoderFactory {
  public:
    static constexpr std::int32_t PROBE_RATE = 32000;  // the rate of the trial open of a bundle

    // `seekStop`, when given, is asked between emulated frames of every seek of the decoders made here: true
    // ends the seek early (a newer command is waiting on the decoder thread).
    explicit GsfDecoderFactory(native::GsfSeekStop seekStop = {});

    // At least 16 bytes of "PSF" and version 0x22, or a bundle whose song is such a file.
    bool handles(std::span<const std::uint8_t> bytes) const override;
    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override;
    // The song's own tags; a bundle is also opened once, so that one whose libraries or program do not load
    // fails here.
    api::SourceInfo probe(std::span<const std::uint8_t> bytes) override;

    // The song's track information from its own tags (entry 0 of a bundle). Throws AudioDecodeException.
    static api::DecoderTrackInfo infoOf(std::span<const std::uint8_t> bytes);

  private:
    native::GsfSeekStop seekStop_;
};

}  // namespace orv::playback::decoders
