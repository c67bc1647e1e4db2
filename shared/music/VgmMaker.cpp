#include "shared/music/VgmMaker.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "shared/music/ByteWriter.hpp"
#include "shared/music/Deflate.hpp"
#include "shared/music/detail/FmTone.hpp"
#include "shared/music/detail/Sn76489.hpp"

namespace orv::shared::music {

namespace {

constexpr uint32_t VGM_SAMPLE_RATE = 44100;
constexpr uint32_t YM2612_CLOCK_HZ = 7670453;
constexpr uint32_t YM2413_CLOCK_HZ = 3579545;
constexpr uint32_t YM2151_CLOCK_HZ = 3579545;
constexpr uint32_t AY8910_CLOCK_HZ = 1789772;
constexpr std::size_t HEADER_SIZE = 0x40;
constexpr std::size_t LONG_HEADER_SIZE = 0x80;
constexpr std::size_t SCC_HEADER_SIZE = 0x100;
constexpr uint32_t Y8950_CLOCK_HZ = 3579545;
constexpr uint32_t K051649_CLOCK_HZ = 1789772;

uint32_t clockOr(uint32_t clockHz, uint32_t usual) {
    return clockHz != 0 ? clockHz : usual;
}

// GD3 texts are UTF-16LE, NUL-terminated; the test texts are ASCII, so each byte becomes one unit.
void gd3Text(detail::ByteWriter& out, std::string_view text) {
    for (char c : text)
        out.le16(static_cast<uint8_t>(c));
    out.le16(0);
}

std::vector<uint8_t> gd3Of(const VgmOptions& o) {
    detail::ByteWriter body;
    const std::string_view texts[] = {o.title,  "", o.game,        "",        o.system, "",
                                      o.author, "", o.releaseDate, o.creator, o.notes};
    for (std::string_view text : texts)
        gd3Text(body, text);
    std::vector<uint8_t> data = body.take();

    detail::ByteWriter gd3;
    gd3.tag("Gd3 ");
    gd3.le32(0x100);  // GD3 version 1.00
    gd3.le32(static_cast<uint32_t>(data.size()));
    gd3.append(data);
    return gd3.take();
}

}  // namespace

std::vector<uint8_t> makeVgm(const VgmOptions& o) {
    if (o.seconds < 1 || o.seconds > 3600)
        throw std::invalid_argument("A test VGM lasts 1 to 3600 seconds");
    if (o.fmTone && o.fmChip != VgmFmChip::YM2413)
        throw std::invalid_argument("An FM tone needs the YM2413");
    VgmStream stream;
    detail::ByteWriter commands;
    if (o.fmTone) {
        for (const auto& [reg, value] : detail::ym2413ToneWrites(o.frequencyHz)) {
            commands.u8(0x51);  // YM2413 write
            commands.u8(reg);
            commands.u8(value);
        }
    } else {
        for (uint8_t write : detail::sn76489ToneWrites(o.frequencyHz)) {
            commands.u8(0x50);  // SN76489 write
            commands.u8(write);
        }
    }
    stream.totalSamples = static_cast<uint32_t>(o.seconds) * VGM_SAMPLE_RATE;
    for (uint32_t left = stream.totalSamples; left > 0;) {
        const uint32_t step = std::min<uint32_t>(left, 0xFFFF);
        commands.u8(0x61);  // wait n samples
        commands.le16(static_cast<uint16_t>(step));
        left -= step;
    }
    stream.commands = commands.take();
    return makeVgm(o, stream);
}

std::vector<uint8_t> y8950ToneCommands(double frequencyHz) {
    std::vector<uint8_t> commands;
    for (const auto& [reg, value] : detail::y8950ToneWrites(frequencyHz))
        commands.insert(commands.end(), {0x5C, reg, value});
    return commands;
}

std::vector<uint8_t> makeVgm(const VgmOptions& o, const VgmStream& stream) {
    if (o.version < 0x100 || o.version > 0x171)
        throw std::invalid_argument("VGM versions run from 0x100 to 0x171");
    if (stream.loopOffset && *stream.loopOffset >= stream.commands.size())
        throw std::invalid_argument("The VGM loop starts past the sound data");
    if ((o.ay8910 || o.y8950) && o.version < 0x151)
        throw std::invalid_argument("The AY-3-8910's and the Y8950's clocks need VGM 1.51");
    if (o.k051649 && o.version < 0x161)
        throw std::invalid_argument("The K051649's clock needs VGM 1.61");
    const std::size_t headerSize = o.k051649 ? SCC_HEADER_SIZE : o.ay8910 || o.y8950 ? LONG_HEADER_SIZE : HEADER_SIZE;

    detail::ByteWriter out;
    out.tag("Vgm ");
    out.le32(0);  // 0x04: end-of-file offset, patched below
    out.le32(o.version);
    const uint32_t snClock = clockOr(o.sn76489ClockHz, static_cast<uint32_t>(detail::SN76489_NTSC_CLOCK_HZ));
    out.le32(o.sn76489 ? snClock | (o.dualSn76489 ? 0x40000000U : 0) : 0);                    // 0x0C
    out.le32(o.fmChip == VgmFmChip::YM2413 ? clockOr(o.ym2413ClockHz, YM2413_CLOCK_HZ) : 0);  // 0x10
    out.le32(0);                    // 0x14: GD3 offset, patched
    out.le32(stream.totalSamples);  // 0x18
    // 0x1C: loop offset relative to 0x1C (0: no loop), and the loop's samples.
    out.le32(stream.loopOffset ? static_cast<uint32_t>(headerSize + *stream.loopOffset - 0x1C) : 0);
    out.le32(stream.loopOffset ? stream.loopSamples : 0);  // 0x20
    out.le32(o.version >= 0x101 ? 60 : 0);                 // 0x24: rate of the recording (NTSC), from 1.01 on
    if (o.version >= 0x110) {
        out.le16(0x0009);  // 0x28: SN76489 noise feedback pattern of the Sega chips
        out.u8(16);        // 0x2A: SN76489 shift register width
        out.u8(0);
        out.le32(o.fmChip == VgmFmChip::YM2612 ? YM2612_CLOCK_HZ : 0);  // 0x2C
        out.le32(o.fmChip == VgmFmChip::YM2151 ? YM2151_CLOCK_HZ : 0);  // 0x30
    }
    out.padTo(0x34);
    // 0x34: data offset relative to 0x34; versions before 1.50 start the data at 0x40 by definition.
    out.le32(o.version >= 0x150 ? static_cast<uint32_t>(headerSize - 0x34) : 0);
    if (o.y8950) {
        out.padTo(0x58);
        out.le32(Y8950_CLOCK_HZ);  // 0x58
    }
    if (o.ay8910) {
        out.padTo(0x74);
        out.le32(clockOr(o.ay8910ClockHz, AY8910_CLOCK_HZ));  // 0x74 (the AY type at 0x78 stays 0: the AY-3-8910)
    }
    if (o.k051649) {
        out.padTo(0x9C);
        out.le32(K051649_CLOCK_HZ);  // 0x9C
    }
    out.padTo(headerSize);

    out.append(stream.commands);
    out.u8(0x66);  // end of sound data

    const std::size_t gd3At = out.size();
    out.append(gd3Of(o));
    out.patchLe32(0x14, static_cast<uint32_t>(gd3At - 0x14));
    out.patchLe32(0x04, static_cast<uint32_t>(out.size() - 0x04));
    return out.take();
}

VgmStream ym2612NoteStream() {
    VgmStream stream;
    const auto write = [&](int reg, int value) {
        stream.commands.insert(stream.commands.end(), {0x52, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
    };
    // Channel 1: four carriers at a high level, a fast attack and a slow decay; then its mode, output and pitch.
    for (int op = 0; op < 16; op += 4) {
        for (const auto& [reg, value] : std::vector<std::pair<int, int>>{
                 {0x30, 0x01}, {0x40, 0x10}, {0x50, 0x1F}, {0x60, 0x08}, {0x70, 0x04}, {0x80, 0x48}}) {
            write(reg + op, value);
        }
    }
    for (const auto& [reg, value] :
         std::vector<std::pair<int, int>>{{0xB0, 0x07}, {0xB4, 0xC0}, {0xA4, 0x22}, {0xA0, 0x69}}) {
        write(reg, value);
    }
    stream.loopOffset = stream.commands.size();
    write(0x28, 0xF0);                                                  // key on
    stream.commands.insert(stream.commands.end(), {0x61, 0x44, 0xAC});  // 44,100 samples
    write(0x28, 0x00);                                                  // key off
    stream.commands.insert(stream.commands.end(), {0x61, 0x22, 0x56});  // 22,050 samples
    stream.totalSamples = stream.loopSamples = 44'100 + 22'050;
    return stream;
}

std::vector<uint8_t> makeVgz(const VgmOptions& options) {
    return detail::gzipCompress(makeVgm(options));
}

std::vector<uint8_t> makeVgz(const VgmOptions& options, const VgmStream& stream) {
    return detail::gzipCompress(makeVgm(options, stream));
}

}  // namespace orv::shared::music
