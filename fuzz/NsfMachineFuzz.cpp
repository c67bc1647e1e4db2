// Fuzzes our NES machine on any bytes as an NSF or NSFE file, starting the track the last byte picks.

#include "fuzz/MachineFuzz.hpp"
#include "machines/nes/NesMusicMachine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orv::fuzz::playMachine<orv::machines::nes::NesMusicMachine>(data, size, size > 0 ? data[size - 1] : 0);
}
