#include "shared/music/GsfMaker.hpp"

#include <stdexcept>

#include "shared/music/ByteWriter.hpp"
#include "shared/music/Deflate.hpp"
#include "shared/music/detail/Tone.hpp"

namespace orv::shared::music {

namespace {

constexpr uint8_t GSF_VERSION = 0x22;
constexpr uint32_t CODE_OFFSET = 0xC0;  // after the cartridge header area

// SOUND1CNT_X: restart (bit 15) and the 11-bit rate x of frequency = 131072 / (2048 - x).
uint32_t sound1ControlX(double frequencyHz) {
    const long x = 2048 - detail::dividerFor(131072.0, frequencyHz, 1, 2048, "Game Boy Advance sound channel 1");
    return 0x8000u | static_cast<uint32_t>(x);
}

// The cartridge image: a branch over the 0xC0-byte header area (left zero: no BIOS checks it), then ARM
// code that switches the sound on and starts channel 1, and spins. The three 32-bit values it stores
// each cover two 16-bit registers.
std::vector<uint8_t> cartridgeProgram(double frequencyHz) {
    detail::ByteWriter rom;
    rom.le32(0xEA00002E);  // 0x00: b 0xC0
    rom.padTo(CODE_OFFSET);
    const uint32_t code[] = {
        0xE3A00301,  // 0xC0: mov r0, #0x04000000      I/O registers
        0xE3A01080,  // 0xC4: mov r1, #0x80
        0xE5801084,  // 0xC8: str r1, [r0, #0x84]      SOUNDCNT_X: sound on (first: the rest is ignored while off)
        0xE3A01C02,  // 0xCC: mov r1, #0x200
        0xE5801088,  // 0xD0: str r1, [r0, #0x88]      SOUNDBIAS: the BIOS's level 0x200
        0xE59F1014,  // 0xD4: ldr r1, [pc, #0x14]      = [0xF0]
        0xE5801080,  // 0xD8: str r1, [r0, #0x80]      SOUNDCNT_L / SOUNDCNT_H
        0xE59F1010,  // 0xDC: ldr r1, [pc, #0x10]      = [0xF4]
        0xE5801060,  // 0xE0: str r1, [r0, #0x60]      SOUND1CNT_L / SOUND1CNT_H
        0xE59F100C,  // 0xE4: ldr r1, [pc, #0x0C]      = [0xF8]
        0xE5801064,  // 0xE8: str r1, [r0, #0x64]      SOUND1CNT_X: frequency and restart
        0xEAFFFFFE,  // 0xEC: b .
        0x00021177,  // 0xF0: SOUNDCNT_L 0x1177 (channel 1 left and right, volume 7 each), SOUNDCNT_H 2 (PSG 100 %)
        0xF0800000,  // 0xF4: SOUND1CNT_L 0 (no sweep), SOUND1CNT_H 0xF080 (volume 15, no envelope, duty 50 %)
    };
    for (uint32_t word : code)
        rom.le32(word);
    static_assert(CODE_OFFSET + sizeof code == GSF_FREQUENCY_WORD_OFFSET);
    rom.le32(sound1ControlX(frequencyHz));  // 0xF8: SOUND1CNT_X
    return rom.take();
}

// The inflated program section: entry point, load address and size, then the bytes.
std::vector<uint8_t> programSection(uint32_t loadAddress, const std::vector<uint8_t>& bytes) {
    detail::ByteWriter section;
    section.le32(GSF_ENTRY_POINT);
    section.le32(loadAddress);
    section.le32(static_cast<uint32_t>(bytes.size()));
    section.append(bytes);
    return section.take();
}

void tagLine(std::string& text, std::string_view key, std::string_view value) {
    if (value.empty())
        return;
    text.append(key).append("=").append(value).append("\n");
}

// A PSF file of version 0x22: header, no reserved area, the zlib-compressed program (absent when
// `section` is empty), and the tag block when there is any tag.
std::vector<uint8_t> psf(const std::vector<uint8_t>& section, const std::string& library, const GsfTags& tags) {
    const std::vector<uint8_t> compressed = section.empty() ? std::vector<uint8_t>{} : detail::zlibCompress(section);
    detail::ByteWriter out;
    out.ascii("PSF");
    out.u8(GSF_VERSION);
    out.le32(0);  // reserved area size
    out.le32(static_cast<uint32_t>(compressed.size()));
    out.le32(compressed.empty() ? 0 : detail::crc32Of(compressed));
    out.append(compressed);

    std::string text;
    tagLine(text, "_lib", library);
    tagLine(text, "title", tags.title);
    tagLine(text, "artist", tags.artist);
    tagLine(text, "game", tags.game);
    tagLine(text, "length", tags.length);
    tagLine(text, "fade", tags.fade);
    tagLine(text, "volume", tags.volume);
    for (const auto& [key, value] : tags.extra)
        text.append(key).append("=").append(value).append("\n");
    if (!text.empty()) {
        out.ascii("[TAG]");
        out.ascii(text);
    }
    return out.take();
}

std::vector<uint8_t> overlay(double frequencyHz) {
    detail::ByteWriter word;
    word.le32(sound1ControlX(frequencyHz));
    return programSection(GSF_ENTRY_POINT + GSF_FREQUENCY_WORD_OFFSET, word.take());
}

}  // namespace

std::vector<uint8_t> makeGsf(const GsfOptions& o) {
    return psf(programSection(GSF_ENTRY_POINT, cartridgeProgram(o.frequencyHz)), "", o.tags);
}

std::vector<uint8_t> makeGsfLib(const GsfLibOptions& o) {
    return psf(programSection(GSF_ENTRY_POINT, cartridgeProgram(o.frequencyHz)), o.library, {});
}

std::vector<uint8_t> makeMiniGsf(const MiniGsfOptions& o) {
    if (o.library.empty())
        throw std::invalid_argument("A miniGSF names its library");
    return psf(overlay(o.frequencyHz), o.library, o.tags);
}

std::vector<GsfFile> makeGsfChain(const GsfChainOptions& o) {
    if (o.depth < 1 || o.depth > 16)
        throw std::invalid_argument("A test library chain is 1 to 16 levels deep");
    const auto libraryName = [&](int level) { return o.stem + "-" + std::to_string(level) + ".gsflib"; };
    std::vector<GsfFile> files;
    files.push_back(
        {o.stem + ".minigsf", makeMiniGsf({.frequencyHz = o.frequencyHz, .library = libraryName(1), .tags = o.tags})});
    for (int level = 1; level < o.depth; ++level) {
        files.push_back({libraryName(level), psf({}, libraryName(level + 1), {})});
    }
    files.push_back({libraryName(o.depth), makeGsfLib({.frequencyHz = o.libraryFrequencyHz, .library = ""})});
    return files;
}

}  // namespace orv::shared::music
