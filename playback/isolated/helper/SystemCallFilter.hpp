#pragma once

namespace orv::playback::isolated {

// Confines the whole helper process (every thread, those to come too) to the system calls rendering makes:
// reads and writes on its socket, writes to standard output and error, memory mapping without execution, futexes,
// clocks and sleeps, threads of its own, signals to itself and ending. Anything else kills the process (SIGSYS): no
// file is opened, no socket made, no program run or traced, no process forked. Sets no-new-privileges first. Throws
// std::system_error with a sentence when the filter cannot be installed; the helper must then not go on.
//
// Sanitizer builds also allow what their runtime does while the helper renders: read-only opens through the
// old `open` call (AddressSanitizer's memory watch reads /proc/self/statm; the C library opens with `openat`,
// which stays forbidden), pipes (its check whether memory is readable), reads and writes on any descriptor and
// alternate signal stacks. Their leak check at exit cannot run under the filter, so helpers end with _exit.
void filterSystemCalls();

}  // namespace orv::playback::isolated
