#include "playback/api/DecoderFactories.hpp"

#include "playback/api/AudioDecodeException.hpp"

namespace orv::playback::api {

DecoderFactories::DecoderFactories(std::vector<std::shared_ptr<AudioDecoderFactory>> factories)
    : factories_(std::move(factories)) {}

bool DecoderFactories::handles(std::span<const std::uint8_t> bytes) const {
    for (const auto& factory : factories_) {
        if (factory->handles(bytes))
            return true;
    }
    return false;
}

std::unique_ptr<AudioDecoder> DecoderFactories::open(std::span<const std::uint8_t> bytes, std::int32_t sampleRate) {
    return pick(bytes).open(bytes, sampleRate);
}

SourceInfo DecoderFactories::probe(std::span<const std::uint8_t> bytes) {
    return pick(bytes).probe(bytes);
}

AudioDecoderFactory& DecoderFactories::pick(std::span<const std::uint8_t> bytes) const {
    for (const auto& factory : factories_) {
        if (factory->handles(bytes))
            return *factory;
    }
    throw AudioDecodeException("Nothing here plays this kind of file", FailureKind::UNSUPPORTED);
}

}  // namespace orv::playback::api
