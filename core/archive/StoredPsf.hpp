#pragma once

// Files of the PSF family whose program is a zlib stream of stored (uncompressed) blocks only, and their
// rebuilding with the program really deflated. Also the little-endian field access and the Adler-32 that the split
// of such a file and the PSF header reader use. Holds no state: any thread may call it.
//
// PSF layout (little-endian; frozen: the file format): "PSF", version byte, reserved size R at 4, program size P
// at 8, CRC-32 of the program at 12, then R reserved bytes, P bytes of zlib stream, and an optional tag area.

#include <cstdint>
#include <span>
#include <vector>

#include "core/archive/ZlibGlue.hpp"

namespace orv::core::archive {

struct StoredPsf {
    // The pieces of a stored PSF file.
    struct Parts {
        std::vector<uint8_t> reserved;  // the reserved area
        std::vector<uint8_t> program;   // the uncompressed program: the data of all stored blocks
        std::vector<uint8_t> tail;      // every byte after the compressed program, to the end of the file
        uint8_t version = 0;

        bool operator==(const Parts&) const = default;
    };

    // True when `bytes` is a PSF file whose zlib program begins with a stored block; false for anything else.
    static bool isStored(std::span<const uint8_t> bytes);

    // The file rebuilt from `parts` with the program compressed by `gzip` (in practice platformGzip): same version,
    // reserved area and tail, a new program size and CRC-32. Throws std::invalid_argument "Not gzipped data" or
    // "Gzipped data is cut short" when gzip's output is not a usable gzip member; gzip's own failures pass through.
    static std::vector<uint8_t> packed(const Parts& parts, const GzipFunction& gzip);

    // The Adler-32 of all of `bytes` as a signed value; 1 for no bytes.
    static int32_t adler32(std::span<const uint8_t> bytes);

    // The little-endian 32-bit value at `offset`, or -1 when its top bit is set, so that a length of 2^31 or more
    // fails every bound check after it. Throws std::out_of_range when fewer than 4 bytes are left at `offset`.
    static int32_t int32(std::span<const uint8_t> bytes, size_t offset);

    // Writes `value` little-endian at `offset`. Throws std::out_of_range when fewer than 4 bytes are left there.
    static void putInt32(std::span<uint8_t> bytes, size_t offset, int32_t value);
};

}  // namespace orv::core::archive
