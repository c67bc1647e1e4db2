#pragma once

#include <functional>
#include <memory>

#include "playback/api/AudioDecoderFactory.hpp"

namespace orv::playback::isolated {

// A decoder helper's whole life, given its main's arguments: adopts the ring, confines the process, builds its
// decoders with `makeDecoders` (given the seek stop of the helper's decoders), filters its system calls before the
// first request and serves requests until the program closes the socket. Ends the process with its exit status
// (_exit: the sanitizers' checks at exit cannot run under the filter): 3 without a ring, 4 when it could not be
// confined.
[[noreturn]] void runHelper(
    int argc, char** argv,
    const std::function<std::shared_ptr<api::AudioDecoderFactory>(std::function<bool()> seekStop)>& makeDecoders);

}  // namespace orv::playback::isolated
