#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::shared::music {

// Which FM chip's clock the header announces besides the SN76489. The tone comes from the SN76489 unless
// `fmTone` asks for the YM2413's.
enum class VgmFmChip { NONE, YM2612, YM2413, YM2151 };

struct VgmOptions {
    double frequencyHz = 440.0;  // SN76489 tone channel 0, 112 Hz .. 111 kHz
    int seconds = 3;             // length of the tone, 1..3600; the file does not loop
    VgmFmChip fmChip = VgmFmChip::NONE;
    // With fmChip YM2413: the tone is the YM2413's pure sine (20 Hz .. 6 kHz) and the SN76489 stays silent.
    bool fmTone = false;
    uint32_t version = 0x150;  // binary-coded decimal, 0x100..0x171; below 0x110 the YM2612 field is absent
    bool sn76489 = true;       // the header gives the SN76489 its clock
    // The header gives the AY-3-8910 the MSX's clock (1,789,772 Hz; needs version 0x151 or later, the header
    // then 0x80 bytes long).
    bool ay8910 = false;
    // GD3 tag texts (English fields; the Japanese ones stay empty).
    std::string title = "Test tone";
    std::string game = "Orveltide test music";
    std::string system = "Sega Master System";
    std::string author = "Orveltide";
    std::string releaseDate = "2024";
    std::string creator = "Orveltide test music maker";  // who made the VGM file
    std::string notes{};
};

// An uncompressed VGM file: 64-byte header, SN76489 writes, waits of 44,100 Hz samples, end mark, GD3 tag.
std::vector<uint8_t> makeVgm(const VgmOptions& options);

// Sound data of the caller's own for makeVgm: commands (chip writes and waits, without the end mark), the
// samples of 1/44,100 s they last, and where the loop starts (an offset into `commands`; none: no loop).
struct VgmStream {
    std::vector<uint8_t> commands{};
    uint32_t totalSamples = 0;
    std::optional<std::size_t> loopOffset{};
    uint32_t loopSamples = 0;  // samples from the loop start to the end
};

// A VGM file around the caller's sound data; the header's chips, version and the GD3 texts come from
// `options` (its frequency and seconds are not used).
std::vector<uint8_t> makeVgm(const VgmOptions& options, const VgmStream& stream);

// Sound data for the YM2612 (to go with VgmFmChip::YM2612): one channel of four carriers at a high level, a fast
// attack and a slow decay playing a note for a second in every 1.5 s, looping for ever.
VgmStream ym2612NoteStream();

// The same files compressed as a gzip member (a "vgz" file).
std::vector<uint8_t> makeVgz(const VgmOptions& options);
std::vector<uint8_t> makeVgz(const VgmOptions& options, const VgmStream& stream);

}  // namespace orv::shared::music
