// The program: `orveltide [--quick-action=<type>]`.
#include <malloc.h>

#include <iostream>

#include "host/DesktopHost.hpp"

namespace {

// The heap as a big library needs it. The lists (tens of thousands of games and tracks) are made and let go on
// the worker threads; by default each thread may get an arena of its own, which keeps what was freed in it, and every
// big block freed raises the size from which blocks are mapped, so the next lists grow the arenas instead. Two arenas,
// and blocks from 128 KiB (the heap's own first threshold, kept) always mapped, so given back as soon as they are
// freed. A heap that does not take these (a sanitizer's) goes on as it is.
void settleHeap() {
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
    settleHeap();
    const auto arguments = orv::host::parseArguments(argc, argv);
    if (!arguments) {
        std::cerr << orv::host::USAGE << std::endl;
        return 2;
    }
    orv::host::blockQuitSignals();
    const auto environment = orv::linux::systemEnvironment();
    return orv::host::runDesktopHost(
        {.arguments = *arguments, .bundle = orv::host::bundleFolder(environment), .environment = environment});
}
