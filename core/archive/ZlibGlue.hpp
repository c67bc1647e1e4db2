#pragma once

// The compression services the add-on and catalog code needs, all carried out by zlib: raw inflate with a hard
// output limit, raw deflate, CRC-32, and deflate into a gzip member. Each call makes its own zlib stream and shares
// nothing, so any thread may call them at once.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace orv::core::archive {

// A compressor from bytes to one complete gzip member; given to the code that re-packs files so that a test can
// give it another one.
using GzipFunction = std::function<std::vector<uint8_t>(std::span<const uint8_t> bytes)>;

// Inflates raw deflate data (no zlib or gzip wrapper). Gives nullopt for corrupt or truncated data and for output
// longer than `maxBytes`; never anything partial. `expected` is only the first buffer size: the result may be
// shorter or longer than it.
std::optional<std::vector<uint8_t>> zlibInflate(std::span<const uint8_t> input, int32_t maxBytes, int32_t expected);

// The inflate the platform-independent code uses; zlibInflate here.
std::optional<std::vector<uint8_t>> platformInflate(std::span<const uint8_t> input, int32_t maxBytes, int32_t expected);

// The standard CRC-32 (zlib, gzip, ZIP) of all of `bytes`, as a signed value: a CRC with the top bit set is
// negative. 0 for no bytes.
int32_t platformCrc32(std::span<const uint8_t> bytes);

// One gzip member (a header without name, extra field or comment; deflate level 6; CRC-32 and length trailer) of
// all of `bytes`. Throws StateError "zlib would not start" or "zlib failed: <code>".
std::vector<uint8_t> platformGzip(std::span<const uint8_t> bytes);

// All of `bytes` as raw deflate data (no wrapper) at zlib's `level` (1 fastest to 9 smallest), for zlibInflate.
// Throws StateError "zlib would not start" or "zlib failed: <code>".
std::vector<uint8_t> zlibDeflate(std::span<const uint8_t> bytes, int level);

}  // namespace orv::core::archive
