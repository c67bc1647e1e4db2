#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/api/SourceInfo.hpp"
#include "playback/native/KssPlayer.hpp"

namespace orv::playback::decoders {

// The files game-music-emu cannot play, on our own machines behind the native KSS player: SGC files (Master
// System, Game Gear, ColecoVision) on our Sega machine, and VGM and VGZ files that give the YM2413, the
// AY-3-8910, the Y8950 or the SCC a clock on our VGM player (one that writes to a chip it does not have is refused,
// naming the chip). It stands before game-music-emu in the chain; every other file is left to the next decoders. An SGC
// file offers its song count of tracks with the header's texts (the title as the game); a VGM file one track with its
// GD3 texts and its length and loop. Thread affinity: any thread; takes no lock.
class SgcVgmDecoderFactory final : public api::AudioDecoderFactory {
  public:
    static constexpr std::int32_t PROBE_RATE = 32000;
    // The largest VGM file a VGZ file may inflate to.
    static constexpr std::int32_t LARGEST_VGM = 64 * 1024 * 1024;

    explicit SgcVgmDecoderFactory(native::KssSeekStop seekStop = {}) : seekStop_(std::move(seekStop)) {}

    // An SGC file, or a VGM file (a VGZ file inflated) whose header gives the YM2413, the AY-3-8910, the Y8950 or the
    // SCC a clock.
    bool handles(std::span<const std::uint8_t> bytes) const override;
    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override;
    // Reads the header (a file our machine cannot play fails here) and gives the tracks.
    api::SourceInfo probe(std::span<const std::uint8_t> bytes) override;

  private:
    native::KssSeekStop seekStop_;
};

// The contents of a gzip member (RFC 1952: the header with its optional fields, raw deflate data), or none when
// `bytes` are not one or inflate past `maxBytes`.
std::optional<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> bytes, std::int32_t maxBytes);

}  // namespace orv::playback::decoders
