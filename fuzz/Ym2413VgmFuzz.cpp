// Fuzzes our VGM player on any bytes as a VGM file: the header is read and the commands walked as it plays.

#include "fuzz/MachineFuzz.hpp"
#include "machines/vgm/VgmMachine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orv::fuzz::playMachine<orv::machines::vgm::VgmMachine>(data, size, 0);
}
