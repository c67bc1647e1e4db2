#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orv::shared::music {

// The text tags of a GSF file's "[TAG]" block. Empty texts are not written; `extra` lines follow in
// order (use it for further or deliberately odd tags, e.g. {"_lib2", "b.gsflib"}).
struct GsfTags {
    std::string title{};
    std::string artist{};
    std::string game{};
    std::string length{};  // PSF time text, e.g. "1:30"
    std::string fade{};    // PSF time text, e.g. "5" or "0:05.5"
    std::string volume{};  // e.g. "1.5"
    std::vector<std::pair<std::string, std::string>> extra{};
};

// A whole song in one file: the cartridge program that plays the tone on sound channel 1 (square wave).
struct GsfOptions {
    double frequencyHz = 440.0;  // 64 Hz .. 131 kHz
    GsfTags tags{};
};
std::vector<uint8_t> makeGsf(const GsfOptions& options);

// A library file with the same whole program; `library` names a further library of its own ("_lib"),
// for chains.
struct GsfLibOptions {
    double frequencyHz = 440.0;
    std::string library{};
};
std::vector<uint8_t> makeGsfLib(const GsfLibOptions& options);

// A miniGSF: its program is an overlay of the four bytes that hold the tone's frequency, so the song
// plays its library's program at its own pitch. `library` is written as the "_lib" tag.
struct MiniGsfOptions {
    double frequencyHz = 440.0;
    std::string library = "test.gsflib";
    GsfTags tags{};
};
std::vector<uint8_t> makeMiniGsf(const MiniGsfOptions& options);

// A song whose libraries nest `depth` levels deep: files[0] is "<stem>.minigsf" (an overlay at the
// requested frequency, `_lib` = "<stem>-1.gsflib"); "<stem>-k.gsflib" names "<stem>-(k+1).gsflib", and the
// deepest one, "<stem>-<depth>.gsflib", holds the whole program at `libraryFrequencyHz`. The libraries in
// between carry no program of their own.
struct GsfFile {
    std::string name{};
    std::vector<uint8_t> bytes{};
    bool operator==(const GsfFile&) const = default;
};
struct GsfChainOptions {
    double frequencyHz = 440.0;
    double libraryFrequencyHz = 220.0;
    int depth = 1;  // 1..16
    std::string stem = "chain";
    GsfTags tags{};
};
std::vector<GsfFile> makeGsfChain(const GsfChainOptions& options);

// Where the programs live in the Game Boy Advance's memory map.
inline constexpr uint32_t GSF_ENTRY_POINT = 0x08000000;      // cartridge ROM
inline constexpr uint32_t GSF_FREQUENCY_WORD_OFFSET = 0xF8;  // from the ROM's start

}  // namespace orv::shared::music
