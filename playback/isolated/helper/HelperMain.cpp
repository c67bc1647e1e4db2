#include "playback/isolated/helper/HelperMain.hpp"

#include <unistd.h>

#include <exception>
#include <string>
#include <string_view>

#include "playback/api/SourceBundle.hpp"
#include "playback/isolated/DecoderService.hpp"
#include "playback/isolated/HelperProcess.hpp"
#include "playback/isolated/helper/SystemCallFilter.hpp"
#include "playback/native/MgbaLibrary.hpp"

namespace orv::playback::isolated {

namespace {

// libmgba and its two hundred libraries are loaded by opening files, which the filter forbids, so a helper that may
// play a GSF loads it first. A GSF probe helper does so while it starts, which no request's bound counts; a helper
// that plays one file does so at its first request when that file is a GSF. Every other helper (the probe helpers of
// all other kinds among them) spares itself the load: a few hundred milliseconds on a busy machine.
void loadMgba() {
    (void)native::loadMgba();  // a library that does not load is told by the GSF player when it opens a song
}

HelperProcess::Role roleOf(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == HelperProcess::PROBES_ARGUMENT) {
        return HelperProcess::Role::PROBES;
    }
    if (argc == 2 && std::string_view(argv[1]) == HelperProcess::GSF_PROBES_ARGUMENT) {
        return HelperProcess::Role::GSF_PROBES;
    }
    return HelperProcess::Role::PLAYS;
}

}  // namespace

void runHelper(
    int argc, char** argv,
    const std::function<std::shared_ptr<api::AudioDecoderFactory>(std::function<bool()> seekStop)>& makeDecoders) {
    const HelperProcess::Role role = roleOf(argc, argv);
    const auto ring = adoptChunkRing();
    if (ring == nullptr) {
        ::_exit(3);
    }
    try {
        constexpr int SOCKET = HelperProcess::SOCKET_DESCRIPTOR;
        confineHelper(SOCKET);
        const std::shared_ptr<api::AudioDecoderFactory> decoders = makeDecoders(requestWaiting(SOCKET));
        if (role == HelperProcess::Role::GSF_PROBES) {
            loadMgba();
        }
        ::_exit(serveDecoders(
            SOCKET, *ring, *decoders, decoders.get(), [role](std::optional<std::span<const std::uint8_t>> openedFile) {
                if (role == HelperProcess::Role::PLAYS && (!openedFile || api::SourceBundle::holdsGsf(*openedFile))) {
                    loadMgba();
                }
                filterSystemCalls();
            }));
    } catch (const std::exception& failure) {
        const std::string line = std::string(failure.what()) + "\n";
        (void)::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(4);
    }
}

}  // namespace orv::playback::isolated
