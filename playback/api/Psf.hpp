#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::playback::api {

// The header and tags of one PSF file (GSF and miniGSF songs and libraries).
struct PsfFile {
    // The version byte, 0 to 255 (0x22 for GSF).
    std::int32_t version = 0;
    // Every key lower case; a key met on several lines holds the values joined by line feeds.
    std::map<std::string, std::string> tags;

    bool operator==(const PsfFile&) const = default;

    // The value stored under `name` in lower case; none when missing, empty or only white space.
    std::optional<std::string> tag(std::string_view name) const;
    // The library file names in load order: "_lib", then "_lib2", "_lib3", ... up to the first missing number.
    // Values as stored, empty ones included.
    std::vector<std::string> libraries() const;
};

// The reader of PSF headers and tag blocks, and the PSF time grammar. It never decompresses the program and never
// checks its CRC. Nothing here throws.
struct Psf {
    static constexpr std::string_view TAG_MARKER = "[TAG]";
    static constexpr std::uint8_t GSF_VERSION = 0x22;
    static constexpr std::size_t HEADER_SIZE = 16;

    // None for a file shorter than the header, without the "PSF" signature, or whose reserved or program size
    // has bit 31 set or reaches past the end. A missing or malformed tag block gives a file without tags.
    static std::optional<PsfFile> read(std::span<const std::uint8_t> bytes);
    // At least a header's bytes, beginning with "PSF" and the version GSF_VERSION (a GSF or miniGSF song or
    // library): the signature alone, nothing after the header is looked at.
    static bool isGsf(std::span<const std::uint8_t> bytes);

    // Milliseconds of a PSF time: [[hours:]minutes:]seconds[.fraction], "," allowed for the point, each part
    // any size; truncated toward zero and saturated. None for anything else.
    static std::optional<std::int64_t> timeMs(std::string_view text);
};

}  // namespace orv::playback::api
