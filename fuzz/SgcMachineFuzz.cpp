// Fuzzes our Sega machine on any bytes as an SGC file, starting the song the last byte picks.

#include "fuzz/MachineFuzz.hpp"
#include "machines/sega/SegaMusicMachine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orv::fuzz::playMachine<orv::machines::sega::SegaMusicMachine>(data, size, size > 0 ? data[size - 1] : 0);
}
