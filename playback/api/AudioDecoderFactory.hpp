#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "playback/api/AudioDecoder.hpp"
#include "playback/api/SourceInfo.hpp"

namespace orv::playback::api {

// Recognizes a music file by its bytes, describes its tracks without playing them, and opens it for playing.
// Thread affinity: any thread; each call works on its own instance.
class AudioDecoderFactory {
  public:
    virtual ~AudioDecoderFactory() = default;

    // Whether this factory takes the file; a factory that does not override it takes every file.
    virtual bool handles(std::span<const std::uint8_t> bytes) const {
        (void)bytes;
        return true;
    }
    // Opens the file for playing at `sampleRate` Hz; throws AudioDecodeException when the bytes cannot be played.
    virtual std::unique_ptr<AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) = 0;
    // Describes every track of the file, keeping nothing open; throws AudioDecodeException when the bytes cannot
    // be read.
    virtual SourceInfo probe(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace orv::playback::api
