#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::machines::vgm {

// The GD3 tag of a VGM file: the English texts (or the Japanese ones where the English are empty).
struct Gd3Tag {
    std::string track;
    std::string game;
    std::string system;
    std::string author;
    std::string releaseDate;
    std::string creator;
    std::string notes;
    bool operator==(const Gd3Tag&) const = default;
};

// What an uncompressed VGM file's header says, with its command stream checked from start to end.
struct VgmHeader {
    static constexpr std::int32_t SAMPLE_RATE = 44100;  // the rate of the file's waits
    std::uint32_t version = 0;
    std::uint32_t sn76489Clock = 0;
    bool dualSn76489 = false;  // bit 30 of the SN76489's clock: a second SN76489 (commands 30h-3Fh) beside it
    std::uint32_t ym2413Clock = 0;
    std::uint32_t ay8910Clock = 0;   // from version 1.51
    std::uint32_t y8950Clock = 0;    // from version 1.51
    std::uint32_t k051649Clock = 0;  // the SCC's; from version 1.61
    std::uint32_t ym2612Clock = 0;   // 2Ch, read at every version (game-music-emu reads it so)
    std::uint32_t totalSamples = 0;
    std::uint32_t loopSamples = 0;
    std::size_t dataOffset = 0;
    std::optional<std::size_t> loopOffset;  // where the loop starts; none: the file does not loop
    std::size_t dataEnd = 0;                // the end mark's offset, or the file's end
    std::uint16_t noiseFeedback = 0x0009;
    std::uint8_t noiseWidth = 16;
    std::optional<Gd3Tag> tag;
    // The chips the commands write to, each once in the order met, named for a sentence ("the YM2151", "a second
    // SN76489"); the SN76489's, the YM2413's, the AY-3-8910's, the Y8950's and the SCC's as SN76489, YM2413, AY8910,
    // Y8950 and SCC.
    std::vector<std::string_view> writtenChips;

    static constexpr std::string_view SN76489 = "the SN76489";
    static constexpr std::string_view YM2413 = "the YM2413";
    static constexpr std::string_view AY8910 = "the AY-3-8910";
    static constexpr std::string_view YM2612 = "the YM2612";
    static constexpr std::string_view Y8950 = "the Y8950";
    static constexpr std::string_view SCC = "the SCC";
    static constexpr std::string_view SECOND_SN76489 = "a second SN76489";

    // The sentence refusing the file when its commands write to a chip not in `have`, naming the first such chip;
    // none when every chip written is there. A chip with a clock and no writes is silent and needs nothing.
    std::optional<std::string> missingChip(std::initializer_list<std::string_view> have) const;

    // The header of `file`, or the sentence saying why it cannot play: not a VGM file, a data or loop offset
    // past the end of the file, a command cut short or unknown, a data block past the end.
    static std::optional<VgmHeader> read(std::span<const std::uint8_t> file, std::string& why);
    // The size of the command at `at` with its operands (the data block's included), or 0 for an unknown one.
    static std::size_t commandSize(std::span<const std::uint8_t> file, std::size_t at);
};

// Whether `file` begins with "Vgm " and its header gives the YM2413 a clock.
bool isYm2413Vgm(std::span<const std::uint8_t> file);
// Whether `file` begins with "Vgm " and its header gives the YM2413, the AY-3-8910, the Y8950 or the SCC a clock: our
// player's files.
bool isOurVgm(std::span<const std::uint8_t> file);

}  // namespace orv::machines::vgm
