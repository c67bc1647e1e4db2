// orveltide-decoder: the program's decoders in a process of their own. Its standard input and output are the
// socket to the program; it takes no arguments and reads no file.
#include <unistd.h>

#include "playback/isolated/DecoderService.hpp"
#include "playback/linux/DecoderChain.hpp"

int main() {
    using namespace orv::playback;
    const auto ring = isolated::adoptChunkRing();
    if (ring == nullptr) {
        return 3;
    }
    isolated::confineHelper(STDIN_FILENO);
    const auto chain = linux::makeDecoderChain(isolated::requestWaiting(STDIN_FILENO));
    return isolated::serveDecoders(STDIN_FILENO, *ring, *chain, chain.get());
}
