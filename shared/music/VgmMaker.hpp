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
    // Clocks other than the usual ones, for the chips the header clocks (0: the usual one: the SN76489's and the
    // YM2413's 3,579,545 Hz, the AY-3-8910's 1,789,772 Hz).
    uint32_t sn76489ClockHz = 0;
    // The SN76489's clock carries bit 30: a second SN76489 beside the first (its writes are commands 30h-3Fh).
    bool dualSn76489 = false;
    uint32_t ym2413ClockHz = 0;
    uint32_t ay8910ClockHz = 0;
    // The header gives the Y8950 (MSX-AUDIO) the MSX's 3,579,545 Hz (at 0x58; needs version 0x151 or later).
    bool y8950 = false;
    // The header gives the K051649 (the SCC) the MSX's 1,789,772 Hz (at 0x9C; needs version 0x161 or later, the
    // header then 0x100 bytes long).
    bool k051649 = false;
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

// The commands (5Ch, register, value) that key the Y8950's channel 0 on with a pure sine at `frequencyHz`
// (20 Hz .. 6 kHz), for the caller's sound data.
std::vector<uint8_t> y8950ToneCommands(double frequencyHz);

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
