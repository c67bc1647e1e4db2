#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/api/SourceInfo.hpp"
#include "playback/native/KssPlayer.hpp"

namespace orv::playback::decoders {

// Puts the native KSS player behind the decoder interfaces: MSX music in "KSCC" and "KSSX" files, played on our
// own MSX machine (game-music-emu's only for a file ours refuses). Files flagged
// for Sega's sound chip are left to the game-music-emu decoder later in the chain. A KSS file has no song list,
// so every file offers 256 songs with the same information (system "MSX").
// Thread affinity: any thread; opening a file is serialised process-wide, everything else takes no lock.
class KssDecoderFactory final : public api::AudioDecoderFactory {
  public:
    static constexpr std::int32_t PROBE_RATE = 32000;
    static constexpr std::int32_t TRACK_COUNT = 256;

    // `seekStop`, when given, is asked between emulated chunks of every seek of the decoders made here (see
    // DecoderPump::newerCommandWaiting).
    explicit KssDecoderFactory(native::KssSeekStop seekStop = {}) : seekStop_(std::move(seekStop)) {}

    // The information of every song of every file: system "MSX", nothing else.
    static const api::DecoderTrackInfo& trackInformation();

    // At least 16 bytes, "KSCC" or "KSSX" first, and the Sega sound-chip flag (bit 1 of byte 15) clear.
    bool handles(std::span<const std::uint8_t> bytes) const override;
    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override;
    // Opens the file once (so a file the player cannot read fails here) and gives 256 equal entries.
    api::SourceInfo probe(std::span<const std::uint8_t> bytes) override;

  private:
    static native::KssPlayerPtr openPlayer(std::span<const std::uint8_t> bytes, std::int32_t sampleRate);

    native::KssSeekStop seekStop_;
};

}  // namespace orv::playback::decoders
