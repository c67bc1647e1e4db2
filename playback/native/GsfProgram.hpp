#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The loading half of the GSF player: bundle entries, the assembly of a song's programs into one memory image,
// and the tag rules the player reads itself. Internal to playback/native.
namespace orv::playback::native::gsf {

// One file of the input, read in place: entry 0 is the song, the rest its library files.
struct Entry {
    std::string_view name;
    std::span<const std::uint8_t> data;
};

inline constexpr std::size_t MAX_ENTRIES = 16;
// The song is depth 0; libraries nest at most this deep.
inline constexpr int MAX_LIBRARY_DEPTH = 8;

// The entries of an "FTSB" bundle (version 1), or the input as one unnamed entry. None with `error` set
// ("A song's files are cut short") when a bundle's entries do not fill it exactly or number more than 16.
std::optional<std::vector<Entry>> readEntries(std::span<const std::uint8_t> input, std::string& error);

// The memory image the song's programs make, overlaid in load order ("_lib" chain, own program, "_lib2" ..
// "_lib8"); bytes no program covers are zero.
struct Image {
    std::vector<std::uint8_t> bytes;
    bool loaded = false;     // a program was loaded
    bool multiboot = false;  // the programs are for work RAM (entry point 0x02xxxxxx), not the cartridge
};

// Assembles entry 0 of `entries` with its libraries into `image`. False with `error` set on failure.
bool assemble(std::span<const Entry> entries, Image& image, std::string& error);

// The tag area of a PSF file (everything after its program); empty when the sizes do not fit.
std::span<const std::uint8_t> tagArea(std::span<const std::uint8_t> file);

// See GsfPlayerProbes.hpp.
std::optional<std::string_view> tagValue(std::string_view area, std::string_view key);
std::int32_t volumeGain(std::string_view value);

}  // namespace orv::playback::native::gsf
