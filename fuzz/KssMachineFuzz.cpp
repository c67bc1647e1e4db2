// Fuzzes our MSX machine on any bytes as a KSS file, starting the song the last byte picks.

#include "fuzz/MachineFuzz.hpp"
#include "machines/msx/MsxMusicMachine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return orv::fuzz::playMachine<orv::machines::msx::MsxMusicMachine>(data, size, size > 16 ? data[size - 1] : 0);
}
