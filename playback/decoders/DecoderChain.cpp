#include "playback/decoders/DecoderChain.hpp"

#include <vector>

#include "playback/api/DecoderFactories.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "playback/decoders/GsfDecoderFactory.hpp"
#include "playback/decoders/KssDecoderFactory.hpp"
#include "playback/decoders/NsfDecoderFactory.hpp"
#include "playback/decoders/SgcVgmDecoderFactory.hpp"

namespace orv::playback::decoders {

std::shared_ptr<api::AudioDecoderFactory> makeDecoderChain(std::function<bool()> seekStop) {
    return std::make_shared<api::DecoderFactories>(std::vector<std::shared_ptr<api::AudioDecoderFactory>>{
        std::make_shared<GsfDecoderFactory>(seekStop), std::make_shared<KssDecoderFactory>(seekStop),
        std::make_shared<SgcVgmDecoderFactory>(seekStop), std::make_shared<NsfDecoderFactory>(seekStop),
        std::make_shared<GmeDecoderFactory>(seekStop)});
}

}  // namespace orv::playback::decoders
