#include "playback/isolated/helper/HelperMain.hpp"

#include <unistd.h>

#include <exception>
#include <string>

#include "playback/isolated/DecoderService.hpp"
#include "playback/isolated/helper/SystemCallFilter.hpp"
#include "playback/linux/GsfDecoderFactory.hpp"
#include "playback/native/MgbaLibrary.hpp"

namespace orv::playback::isolated {

namespace {

// libmgba and its two hundred libraries are loaded by opening files, which the filter forbids, so a helper that may
// play a GSF loads it first: every probe helper (it serves files of every kind) and one opening a GSF. Any other
// helper plays its one file and spares itself the load (tens of milliseconds at every track's start).
void confineForRendering(std::optional<std::span<const std::uint8_t>> openedFile) {
    if (!openedFile || linux::GsfDecoderFactory().handles(*openedFile)) {
        (void)native::loadMgba();  // a library that does not load is told by the GSF player when it opens a song
    }
    filterSystemCalls();
}

}  // namespace

void runHelper(
    const std::function<std::shared_ptr<api::AudioDecoderFactory>(std::function<bool()> seekStop)>& makeDecoders) {
    const auto ring = adoptChunkRing();
    if (ring == nullptr) {
        ::_exit(3);
    }
    try {
        confineHelper(STDIN_FILENO);
        const std::shared_ptr<api::AudioDecoderFactory> decoders = makeDecoders(requestWaiting(STDIN_FILENO));
        ::_exit(serveDecoders(STDIN_FILENO, *ring, *decoders, decoders.get(), confineForRendering));
    } catch (const std::exception& failure) {
        const std::string line = std::string(failure.what()) + "\n";
        (void)::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(4);
    }
}

}  // namespace orv::playback::isolated
