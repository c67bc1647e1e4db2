#pragma once

#include <memory>
#include <vector>

#include "playback/api/AudioDecoderFactory.hpp"

namespace orv::playback::api {

// The one factory of the program: an ordered chain of factories. Each call goes to the first factory whose
// `handles` answers true, unchanged; the bytes are never copied on the way.
class DecoderFactories final : public AudioDecoderFactory {
  public:
    explicit DecoderFactories(std::vector<std::shared_ptr<AudioDecoderFactory>> factories);

    // False for an empty chain.
    bool handles(std::span<const std::uint8_t> bytes) const override;
    // Both throw AudioDecodeException "Nothing here plays this kind of file" (UNSUPPORTED) when no factory takes
    // the bytes.
    std::unique_ptr<AudioDecoder> open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) override;
    SourceInfo probe(std::span<const std::uint8_t> bytes) override;

  private:
    AudioDecoderFactory& pick(std::span<const std::uint8_t> bytes) const;

    std::vector<std::shared_ptr<AudioDecoderFactory>> factories_;
};

}  // namespace orv::playback::api
