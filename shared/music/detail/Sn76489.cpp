#include "shared/music/detail/Sn76489.hpp"

#include "shared/music/detail/Tone.hpp"

namespace orv::shared::music::detail {

std::vector<uint8_t> sn76489ToneWrites(double frequencyHz) {
    const long n = dividerFor(SN76489_NTSC_CLOCK_HZ / 32.0, frequencyHz, 1, 1023, "SN76489");
    return {
        static_cast<uint8_t>(0x80 | (n & 0x0F)),  // latch channel 0 tone, low 4 bits of N
        static_cast<uint8_t>((n >> 4) & 0x3F),    // data byte: high 6 bits of N
        0x90,                                     // channel 0 attenuation 0 (loudest)
        0xBF,                                     // channel 1 attenuation 15 (off)
        0xDF,                                     // channel 2 attenuation 15 (off)
        0xFF,                                     // noise attenuation 15 (off)
    };
}

}  // namespace orv::shared::music::detail
