#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orv::playback::isolated::testing {

// The files of the test helper's faulty decoder: "ORVFAULT", the step that fails, the way it fails.
inline constexpr std::string_view FAULT_MAGIC = "ORVFAULT";

// LATER_RENDER fails the tenth render. The second waits until the decoder's twin has caught up, so that the run
// after it is rendered ahead and the tenth is one of its chunks.
enum class Step : std::uint8_t { PROBE = 'p', OPEN = 'o', START = 's', RENDER = 'r', SEEK = 'k', LATER_RENDER = 'R' };
enum class Fault : std::uint8_t {
    ABORT = 'a',      // abort()
    SEGFAULT = 'v',   // a write through a null pointer
    LOOP = 'l',       // spins for ever
    MEMORY = 'm',     // allocates without bound
    EXIT = 'x',       // exits with status 3
    READ_FILE = 'p',  // opens /etc/passwd (the system-call filter kills it), exits with status 5 if it lives on
    // The two below then spin for ever, as a helper whose output broke sends nothing good after it: a helper
    // that went on rendering ahead would hand the program every chunk it asks for through the ring, and the
    // frame would wait unread in the socket until the program next has to read it.
    GARBAGE = 'g',  // writes a frame header announcing 4 GiB to the socket
    SHORT = 'w',    // writes a well-framed reply whose payload does not read as its kind
    // Scribbles over the shared ring of chunks rendered ahead, wakes the program and spins for ever:
    RING_COUNTERS = 'c',  // the written counter beyond what the ring holds
    RING_LENGTH = 'f',    // a frame announcing more bytes than were published
    RING_TORN = 't',      // part of a frame's header published
    // No fault: the helper stops itself (SIGSTOP) and, once continued, goes on as a healthy one. A test holds
    // several calls under way at once this way, whatever order their threads run in.
    HOLD = 'h',
    // Prints to standard output and error the way libraries do, then refuses the file with PRINTED_REFUSAL.
    PRINT = 'n',
};
inline constexpr const char* PRINTED_REFUSAL = "The faulty decoder printed and refused the file";

inline std::vector<std::uint8_t> faultFile(Step step, Fault fault) {
    std::vector<std::uint8_t> bytes(FAULT_MAGIC.begin(), FAULT_MAGIC.end());
    bytes.push_back(static_cast<std::uint8_t>(step));
    bytes.push_back(static_cast<std::uint8_t>(fault));
    return bytes;
}

}  // namespace orv::playback::isolated::testing
