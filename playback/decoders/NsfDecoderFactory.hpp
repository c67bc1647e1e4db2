#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/api/SourceInfo.hpp"
#include "playback/native/KssPlayer.hpp"

namespace orv::playback::decoders {

// The NSF and NSFE files whose expansion byte asks for the Famicom Disk System's sound, the MMC5 or the VRC7 (alone
// or with other chips), which game-music-emu plays without those chips: on our NES machine behind the native player.
// It stands before game-music-emu in the chain; every other NSF and NSFE file is left to it. The tracks and their
// information (titles, lengths, an NSFE's playlist) are game-music-emu's reading of the file, as for any NSF.
// Thread affinity: any thread; takes no lock.
class NsfDecoderFactory final : public api::AudioDecoderFactory {
  public:
    static constexpr std::int32_t PROBE_RATE = 32000;

    explicit NsfDecoderFactory(native::KssSeekStop seekStop = {}) : seekStop_(std::move(seekStop)) {}

    // An NSF or NSFE file whose expansion byte has the FDS, MMC5 or VRC7 bit.
    bool handles(std::span<const std::uint8_t> bytes) const override;
    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override;
    // Reads the tracks and opens the machine once (a file it cannot play fails here).
    api::SourceInfo probe(std::span<const std::uint8_t> bytes) override;

  private:
    native::KssSeekStop seekStop_;
};

}  // namespace orv::playback::decoders
