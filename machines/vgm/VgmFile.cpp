// Design note. Header fields used (offsets in the file): "Vgm " (0), version (8), SN76489 clock (0Ch), YM2413
// clock (10h), GD3 offset (14h, from 14h), total samples (18h), loop offset (1Ch, from 1Ch) and loop samples
// (20h), YM2612 clock (2Ch), the SN76489's noise feedback and register width (28h, 2Ah; from version 1.10), the data
// offset (34h, from 34h; from version 1.50, else the data starts at 40h), the Y8950's and the AY-3-8910's clocks (58h,
// 74h; from 1.51) and the K051649's (9Ch; from 1.61); a field at or past the data offset is not the header's. Commands
// and their operand bytes: 30h-3Fh 1, 40h-4Eh 2, 4Fh and 50h 1, 51h-5Fh 2, 61h 2, 62h and 63h none, 64h 3, 66h the end,
// 67h a data block (66h, type, 32-bit size, the data), 68h 11, 70h-8Fh none, 90h-93h 4, 94h 1, 95h 4, A0h-BFh 2,
// C0h-DFh 3, E0h-FFh 4.
#include "machines/vgm/VgmFile.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/bytes/LittleEndian.hpp"

namespace orv::machines::vgm {

namespace {

using platform::bytes::le16;
using platform::bytes::le32;

constexpr std::size_t OLD_DATA_OFFSET = 0x40;
constexpr std::size_t Y8950_CLOCK = 0x58;
constexpr std::size_t AY8910_CLOCK = 0x74;
constexpr std::size_t K051649_CLOCK = 0x9C;

// Where the commands start: 40h before version 1.50 (or with a data offset of 0), else at the data offset.
std::size_t dataOffsetOf(std::span<const std::uint8_t> file, std::uint32_t version) {
    if (version >= 0x150 && file.size() >= 0x38 && le32(file, 0x34) != 0) {
        return 0x34 + static_cast<std::size_t>(le32(file, 0x34));
    }
    return OLD_DATA_OFFSET;
}

// A chip's clock from the header field at `at`, read from version `since` on; 0 when the field lies past the file
// or at or past the start of the commands (the header ends there: the bytes are commands, not a clock).
std::uint32_t clockField(std::span<const std::uint8_t> file, std::size_t at, std::uint32_t since) {
    if (file.size() < 0x0C || le32(file, 0x08) < since || at + 4 > file.size() ||
        at + 4 > dataOffsetOf(file, le32(file, 0x08))) {
        return 0;
    }
    return le32(file, at) & 0x3FFFFFFF;
}

// The chip a command writes to (see VGM's command table), or none for waits, the end, data blocks and streams.
// Commands A1h-AFh are the second chips of 51h-5Fh; 30h-3Fh the second SN76489.
std::optional<std::string_view> chipOf(std::uint8_t command, std::uint8_t firstOperand) {
    static constexpr std::array<std::string_view, 15> YAMAHA{
        VgmHeader::YM2413, VgmHeader::YM2612, VgmHeader::YM2612, "the YM2151", "the YM2203",
        "the YM2608",      "the YM2608",      "the YM2610",      "the YM2610", "the YM3812",
        "the YM3526",      VgmHeader::Y8950,  "the YMZ280B",     "the YMF262", "the YMF262"};
    static constexpr std::array<std::string_view, 15> SECOND_YAMAHA{
        "a second YM2413", "a second YM2612", "a second YM2612",  "a second YM2151", "a second YM2203",
        "a second YM2608", "a second YM2608", "a second YM2610",  "a second YM2610", "a second YM3812",
        "a second YM3526", "a second Y8950",  "a second YMZ280B", "a second YMF262", "a second YMF262"};
    static constexpr std::array<std::string_view, 16> B_CHIPS{"the RF5C68",
                                                              "the RF5C164",
                                                              "the 32X PWM",
                                                              "the Game Boy's sound",
                                                              "the NES APU",
                                                              "the MultiPCM",
                                                              "the uPD7759",
                                                              "the OKIM6258",
                                                              "the OKIM6295",
                                                              "the HuC6280",
                                                              "the K053260",
                                                              "the POKEY",
                                                              "the WonderSwan's sound",
                                                              "the SAA1099",
                                                              "the ES5506",
                                                              "the GA20"};
    if (command == 0x4F || command == 0x50) {
        return VgmHeader::SN76489;
    }
    if (command >= 0x30 && command <= 0x3F) {
        return VgmHeader::SECOND_SN76489;
    }
    if (command >= 0x51 && command <= 0x5F) {
        return YAMAHA[command - 0x51];
    }
    if (command >= 0x80 && command <= 0x8F) {
        return VgmHeader::YM2612;  // its DAC, then a wait
    }
    if (command == 0xA0) {
        return (firstOperand & 0x80) != 0 ? "a second AY-3-8910" : VgmHeader::AY8910;
    }
    if (command >= 0xA1 && command <= 0xAF) {
        return SECOND_YAMAHA[command - 0xA1];
    }
    if (command >= 0xB0 && command <= 0xBF) {
        return B_CHIPS[command - 0xB0];
    }
    static constexpr std::array<std::string_view, 9> C_CHIPS{"the Sega PCM",           "the RF5C68", "the RF5C164",
                                                             "the MultiPCM",           "the QSound", "the SCSP",
                                                             "the WonderSwan's sound", "the VSU",    "the X1-010"};
    static constexpr std::array<std::string_view, 7> D_CHIPS{"the YMF278B", "the YMF271", VgmHeader::SCC, "the K054539",
                                                             "the C140",    "the ES5503", "the ES5506"};
    if (command >= 0xC0 && command < 0xC0 + C_CHIPS.size()) {
        return C_CHIPS[command - 0xC0];
    }
    if (command >= 0xD0 && command < 0xD0 + D_CHIPS.size()) {
        return D_CHIPS[command - 0xD0];
    }
    if (command == 0xE0) {
        return VgmHeader::YM2612;  // its PCM data's position
    }
    if (command == 0xE1) {
        return "the C352";
    }
    if (command >= 0xC0) {
        return "an unknown one";
    }
    return std::nullopt;
}

// UTF-16LE text up to its NUL from `at`, as UTF-8; `at` moves past the NUL. False when the NUL is missing.
bool readText(std::span<const std::uint8_t> b, std::size_t& at, std::size_t end, std::string& out) {
    while (at + 1 < end) {
        std::uint32_t c = le16(b, at);
        at += 2;
        if (c == 0) {
            return true;
        }
        if (c >= 0xD800 && c < 0xDC00 && at + 1 < end) {
            const std::uint32_t low = le16(b, at);
            if (low >= 0xDC00 && low < 0xE000) {
                at += 2;
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return false;
}

std::optional<Gd3Tag> readGd3(std::span<const std::uint8_t> b, std::size_t at) {
    if (at + 12 > b.size() || std::memcmp(b.data() + at, "Gd3 ", 4) != 0) {
        return std::nullopt;
    }
    const std::size_t length = le32(b, at + 8);
    const std::size_t start = at + 12;
    const std::size_t end = length > b.size() - start ? b.size() : start + length;
    std::array<std::string, 11> fields;
    std::size_t p = start;
    for (std::string& field : fields) {
        if (!readText(b, p, end, field)) {
            break;
        }
    }
    const auto pick = [&](std::size_t english) {
        return fields[english].empty() ? fields[english + 1] : fields[english];
    };
    return Gd3Tag{.track = pick(0),
                  .game = pick(2),
                  .system = pick(4),
                  .author = pick(6),
                  .releaseDate = fields[8],
                  .creator = fields[9],
                  .notes = fields[10]};
}

}  // namespace

bool isYm2413Vgm(std::span<const std::uint8_t> file) {
    return file.size() >= 0x14 && std::memcmp(file.data(), "Vgm ", 4) == 0 && le32(file, 0x10) != 0;
}

bool isOurVgm(std::span<const std::uint8_t> file) {
    if (isYm2413Vgm(file)) {
        return true;
    }
    return file.size() >= OLD_DATA_OFFSET && std::memcmp(file.data(), "Vgm ", 4) == 0 &&
           (clockField(file, AY8910_CLOCK, 0x151) != 0 || clockField(file, Y8950_CLOCK, 0x151) != 0 ||
            clockField(file, K051649_CLOCK, 0x161) != 0);
}

std::optional<std::string> VgmHeader::missingChip(std::initializer_list<std::string_view> have) const {
    for (std::string_view chip : writtenChips) {
        if (std::find(have.begin(), have.end(), chip) == have.end()) {
            return "The VGM file needs a sound chip this player does not have: " +
                   std::string(chip).substr(chip.starts_with("the ") ? 4 : 0);
        }
    }
    return std::nullopt;
}

std::size_t VgmHeader::commandSize(std::span<const std::uint8_t> file, std::size_t at) {
    const std::uint8_t c = file[at];
    if (c == 0x67) {
        if (at + 7 > file.size()) {
            return 7;  // cut short: past the end
        }
        return 7 + static_cast<std::size_t>(le32(file, at + 3));
    }
    if (c >= 0x30 && c <= 0x3F) {
        return 2;
    }
    if ((c >= 0x40 && c <= 0x4E) || (c >= 0x51 && c <= 0x5F) || c == 0x61 || (c >= 0xA0 && c <= 0xBF)) {
        return 3;
    }
    if (c == 0x4F || c == 0x50 || c == 0x94) {
        return 2;
    }
    if (c == 0x62 || c == 0x63 || c == 0x66 || (c >= 0x70 && c <= 0x8F)) {
        return 1;
    }
    if (c == 0x64 || (c >= 0xC0 && c <= 0xDF)) {
        return 4;
    }
    if (c == 0x68) {
        return 12;
    }
    if ((c >= 0x90 && c <= 0x93) || c == 0x95 || c >= 0xE0) {
        return 5;
    }
    return 0;
}

std::optional<VgmHeader> VgmHeader::read(std::span<const std::uint8_t> file, std::string& why) {
    if (file.size() < OLD_DATA_OFFSET || std::memcmp(file.data(), "Vgm ", 4) != 0) {
        why = "Not a VGM file";
        return std::nullopt;
    }
    VgmHeader h;
    h.version = le32(file, 0x08);
    h.sn76489Clock = le32(file, 0x0C) & 0x3FFFFFFF;
    h.dualSn76489 = h.sn76489Clock != 0 && (le32(file, 0x0C) & 0x40000000) != 0;
    h.ym2413Clock = le32(file, 0x10) & 0x3FFFFFFF;
    h.ay8910Clock = clockField(file, AY8910_CLOCK, 0x151);
    h.y8950Clock = clockField(file, Y8950_CLOCK, 0x151);
    h.k051649Clock = clockField(file, K051649_CLOCK, 0x161);
    h.ym2612Clock = le32(file, 0x2C) & 0x3FFFFFFF;
    h.totalSamples = le32(file, 0x18);
    h.loopSamples = le32(file, 0x20);
    if (h.version >= 0x110) {
        const std::uint16_t feedback = le16(file, 0x28);
        const std::uint8_t width = file[0x2A];
        if (feedback != 0 && width >= 2 && width <= 16) {
            h.noiseFeedback = feedback;
            h.noiseWidth = width;
        }
    }
    h.dataOffset = dataOffsetOf(file, h.version);
    if (h.dataOffset >= file.size()) {
        why = "The VGM file's data offset lies past its end";
        return std::nullopt;
    }
    const std::uint32_t loop = le32(file, 0x1C);
    if (loop != 0) {
        const std::size_t at = 0x1C + static_cast<std::size_t>(loop);
        if (at >= file.size() || at < h.dataOffset) {
            why = "The VGM file's loop offset lies outside its data";
            return std::nullopt;
        }
        h.loopOffset = at;
    }
    // Walk the commands once, so that playing never reads past the end.
    std::size_t at = h.dataOffset;
    bool loopOnCommand = !h.loopOffset;
    while (at < file.size() && file[at] != 0x66) {
        loopOnCommand = loopOnCommand || at == *h.loopOffset;
        const std::size_t size = commandSize(file, at);
        if (size == 0) {
            why = "The VGM file has a command this player does not know";
            return std::nullopt;
        }
        if (size > file.size() - at) {
            why = "The VGM file's commands are cut short";
            return std::nullopt;
        }
        const std::optional<std::string_view> chip = chipOf(file[at], size > 1 ? file[at + 1] : 0);
        if (chip && std::find(h.writtenChips.begin(), h.writtenChips.end(), *chip) == h.writtenChips.end()) {
            h.writtenChips.push_back(*chip);
        }
        at += size;
    }
    if (h.loopOffset && (*h.loopOffset > at || (!loopOnCommand && *h.loopOffset != at))) {
        why = "The VGM file's loop offset lies outside its data";
        return std::nullopt;
    }
    h.dataEnd = at;
    const std::uint32_t gd3 = le32(file, 0x14);
    if (gd3 != 0 && 0x14 + static_cast<std::size_t>(gd3) < file.size()) {
        h.tag = readGd3(file, 0x14 + static_cast<std::size_t>(gd3));
    }
    return h;
}

}  // namespace orv::machines::vgm
