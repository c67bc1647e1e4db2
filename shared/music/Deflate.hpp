#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orv::shared::music::detail {

// A zlib stream (with its two-byte header and Adler-32 trailer) of the bytes, at the best compression.
std::vector<uint8_t> zlibCompress(std::span<const uint8_t> bytes);

// A gzip member of the bytes (what a "vgz" file is).
std::vector<uint8_t> gzipCompress(std::span<const uint8_t> bytes);

// CRC-32 as zlib computes it.
uint32_t crc32Of(std::span<const uint8_t> bytes);

}  // namespace orv::shared::music::detail
