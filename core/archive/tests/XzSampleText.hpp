#pragma once

// The inputs of the compressed samples in XzSamples.hpp: deterministic, so the tests can compare the output.

#include <cstdint>
#include <string_view>
#include <vector>

namespace orv::core::archive::testing {

// Words drawn by a fixed linear congruential generator: text that compresses like text.
inline std::vector<uint8_t> sampleText(size_t size) {
    static constexpr std::string_view WORDS[] = {"pulse ",  "triangle ", "noise ", "sweep ", "envelope ", "bank ",
                                                 "vblank ", "mapper ",   "chip ",  "tune\n", "loop ",     "fade "};
    std::vector<uint8_t> out;
    uint32_t seed = 12345;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const std::string_view word = WORDS[(seed >> 16) % std::size(WORDS)];
        out.insert(out.end(), word.begin(), word.end());
    }
    out.resize(size);
    return out;
}

// 3000 pseudo-random bytes, then the same again and again with one byte in 7919 changed: long matches that cross
// the end of a small window everywhere.
inline std::vector<uint8_t> periodicData(size_t size) {
    std::vector<uint8_t> out(size);
    uint32_t seed = 99;
    for (size_t i = 0; i < size; ++i) {
        if (i < 3000 || i % 7919 == 0) {
            seed = seed * 1103515245u + 12345u;
            out[i] = static_cast<uint8_t>(seed >> 16);
        } else {
            out[i] = out[i - 3000];
        }
    }
    return out;
}

}  // namespace orv::core::archive::testing
