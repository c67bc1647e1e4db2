#pragma once

#include <cstddef>
#include <cstdint>

// The integrity checks of the xz format: the CRC-32 of its headers, index and footer (and of blocks that ask for
// it) and the CRC-64 of blocks. Both go from a finished value to a finished value: 0 is the CRC of no bytes.
namespace orv::core::archive::xz {

std::uint32_t updateCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);
std::uint64_t updateCrc64(std::uint64_t crc, const std::uint8_t* bytes, std::size_t count);

// The number of bytes of a block's check field for check type `type` (0 to 15).
constexpr std::uint32_t checkSize(std::uint32_t type) {
    return type == 0 ? 0 : 4u << ((type - 1) / 3);
}

}  // namespace orv::core::archive::xz
