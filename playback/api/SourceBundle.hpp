#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::playback::api {

// The source bundle "FTSB": one block carrying a GSF song (entry 0) with its library files (the companions).
// Layout (frozen; little-endian, nothing between entries, the entries end exactly at the block's end):
//   "FTSB", version 1, then per entry: name length N (16 bits), N bytes of UTF-8 name, data length D (32 bits),
//   D bytes of data. Entry 0's name is empty when written.
struct SourceBundle {
    static constexpr std::string_view MAGIC = "FTSB";
    static constexpr std::size_t MAX_NAME_LENGTH = 0xFFFF;
    static constexpr std::uint8_t VERSION = 1;

    // Companion name and bytes, in the order they are written.
    using Companions = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

    // The block of `song` and `companions`, built in one allocation of its exact size. Throws
    // std::invalid_argument "A companion's name of <n> bytes is too long" for the first name past 65535 bytes,
    // before anything is written, and "A bundle of files would be too large" when a data length does not fit
    // 32 bits.
    static std::vector<std::uint8_t> complete(std::span<const std::uint8_t> song, const Companions& companions);

    // More than 4 bytes, beginning with "FTSB", byte 4 the version 1.
    static bool isBundle(std::span<const std::uint8_t> bytes);
    // Whether `bytes` are a GSF song (Psf::isGsf) on their own or as a bundle's song: what the GSF player takes.
    // A signature check, cheap enough for every file; never throws.
    static bool holdsGsf(std::span<const std::uint8_t> bytes);

    // The song of a block (a view into `bytes`, valid as long as they are), or `bytes` themselves when they are
    // no block. Reads entry 0 only. Throws AudioDecodeException "A bundle of files holds no song" for a block
    // too short for a name length, and "A bundle of files is cut short" when entry 0 reaches past the end (both
    // UNREADABLE).
    static std::span<const std::uint8_t> songOf(std::span<const std::uint8_t> bytes);
};

}  // namespace orv::playback::api
