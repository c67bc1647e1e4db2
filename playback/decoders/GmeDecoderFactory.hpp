#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/api/SourceInfo.hpp"

struct Music_Emu;

namespace orv::playback::decoders {

// Puts game-music-emu behind the decoder interfaces: NSF, NSFE, SPC, GBS, VGM/VGZ, HES, and the KSS files made
// for Sega's sound chip. Takes any bytes (it stands last in the factory chain); libgme recognises the format.
// SGC files and VGM files that use the YM2413 are refused with libgme's error text. Its failures are
// AudioDecodeException: libgme's own reasons as they came (WRONG_FILE_TYPE for a file of no format it knows, else
// OTHER), ours with their kind.
// Thread affinity: any thread; holds no state but the seek stop it hands to its decoders.
class GmeDecoderFactory final : public api::AudioDecoderFactory {
  public:
    static constexpr std::size_t SMALLEST_FILE = 4;
    static constexpr std::int32_t PROBE_RATE = -1;  // libgme's rate for an information-only open

    // `seekStop`, when given, is asked during the seeks of the decoders made here that play up to their target
    // (GmeDecoder): true ends the seek where it got to.
    explicit GmeDecoderFactory(std::function<bool()> seekStop = {}) : seekStop_(std::move(seekStop)) {}

    std::unique_ptr<api::AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override;
    api::SourceInfo probe(std::span<const std::uint8_t> bytes) override;

  private:
    std::function<bool()> seekStop_;
};

// The track information libgme gives for `track` of the file `bytes`: texts through decodeHeaderText, times only
// when above 0; fadeMs from an SPC file's tag (libgme reads none), else none. Throws AudioDecodeException.
api::DecoderTrackInfo readTrackInfo(Music_Emu* handle, std::int32_t track, std::span<const std::uint8_t> bytes);

// libgme's error as a failure: WRONG_FILE_TYPE for its gme_wrong_file_type, else OTHER.
[[noreturn]] void throwGmeError(const char* error);

}  // namespace orv::playback::decoders
