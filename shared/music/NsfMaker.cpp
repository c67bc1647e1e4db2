#include "shared/music/NsfMaker.hpp"

#include <stdexcept>

#include "shared/music/ByteWriter.hpp"
#include "shared/music/detail/NesProgram.hpp"
#include "shared/music/detail/Tone.hpp"

namespace orv::shared::music {

std::vector<uint8_t> makeNsf(const NsfOptions& o) {
    const detail::NesProgram tone = detail::nesPulseProgram(o.frequencyHz);
    return makeNsf(o, NsfProgram{.code = tone.code,
                                 .loadAddress = detail::NES_LOAD_ADDRESS,
                                 .initAddress = detail::NES_INIT_ADDRESS,
                                 .playAddress = tone.playAddress});
}

std::vector<uint8_t> makeNsf(const NsfOptions& o, const NsfProgram& program) {
    detail::checkSongCount(o.songCount, 255, "NSF");
    if (o.firstSong < 0 || o.firstSong >= o.songCount)
        throw std::invalid_argument("The first song is not in the file");
    if (program.loadAddress < 0x8000 || program.code.size() > 0x10000u - program.loadAddress)
        throw std::invalid_argument("An NSF program without bank switching lies within $8000..$FFFF");

    detail::ByteWriter out;
    out.tag("NESM");
    out.u8(0x1A);
    out.u8(1);  // 0x05: version
    out.u8(static_cast<uint8_t>(o.songCount));
    out.u8(static_cast<uint8_t>(o.firstSong + 1));
    out.le16(program.loadAddress);   // 0x08
    out.le16(program.initAddress);   // 0x0A
    out.le16(program.playAddress);   // 0x0C
    out.fixedText(o.title, 32);      // 0x0E
    out.fixedText(o.artist, 32);     // 0x2E
    out.fixedText(o.copyright, 32);  // 0x4E
    out.le16(16639);                 // 0x6E: NTSC play period in microseconds (60.1 Hz)
    out.zeros(8);                    // 0x70: bank switch values: none
    out.le16(19997);                 // 0x78: PAL play period in microseconds
    out.u8(0);                       // 0x7A: NTSC
    out.u8(o.expansionFlags);        // 0x7B
    out.zeros(4);                    // 0x7C: reserved
    out.append(program.code);        // 0x80: loaded at $8000
    return out.take();
}

}  // namespace orv::shared::music

namespace orv::shared::music {

namespace {

void storeAll(detail::ByteWriter& code, const std::vector<NesWrite>& writes) {
    for (const NesWrite& w : writes) {
        code.u8(0xA9);  // LDA #value
        code.u8(w.value);
        code.u8(0x8D);  // STA address
        code.le16(w.address);
    }
    code.u8(0x60);  // RTS
}

}  // namespace

std::vector<uint8_t> makeNsf(const NsfOptions& options, const NesWrites& writes) {
    constexpr std::size_t SAMPLE_OFFSET = 0x4000;  // $C000 from $8000
    if (writes.sample.size() > 0x4000) {
        throw std::invalid_argument("A DMC sample at $C000 holds at most 16 KiB");
    }
    detail::ByteWriter code;
    storeAll(code, writes.init);
    const auto play = static_cast<uint16_t>(detail::NES_LOAD_ADDRESS + code.size());
    storeAll(code, writes.play);
    std::vector<uint8_t> program = code.take();
    if (program.size() > SAMPLE_OFFSET) {
        throw std::invalid_argument("The writes do not fit below $C000");
    }
    if (!writes.sample.empty()) {
        program.resize(SAMPLE_OFFSET, 0);
        program.insert(program.end(), writes.sample.begin(), writes.sample.end());
    }
    return makeNsf(options, NsfProgram{.code = program,
                                       .loadAddress = detail::NES_LOAD_ADDRESS,
                                       .initAddress = detail::NES_LOAD_ADDRESS,
                                       .playAddress = play});
}

std::vector<NesWrite> fdsSquareWrites() {
    std::vector<NesWrite> w{{0x4089, 0x80}};
    for (uint16_t i = 0; i < 64; ++i) {
        w.push_back({static_cast<uint16_t>(0x4040 + i), static_cast<uint8_t>(i < 32 ? 0 : 63)});
    }
    w.insert(w.end(), {{0x4089, 0x00}, {0x4080, 0xA0}, {0x4082, 0x07}, {0x4083, 0x04}, {0x4087, 0x80}});
    return w;
}

std::vector<NesWrite> n163SquareWrites(int channels) {
    std::vector<NesWrite> w{{0xF800, 0x80}};
    for (int i = 0; i < 8; ++i) {
        w.push_back({0x4800, static_cast<uint8_t>(i < 4 ? 0x00 : 0xFF)});
    }
    // Channel 7's registers from $78: the frequency's three bytes with the length (256 - 16), the wave at 0, then
    // the channel count and volume.
    w.insert(w.end(), {{0xF800, 0xF8},
                       {0x4800, 0x1B},
                       {0x4800, 0x00},
                       {0x4800, 0x0F},
                       {0x4800, 0x00},
                       {0x4800, 0xF0},
                       {0x4800, 0x00},
                       {0x4800, 0x00},
                       {0x4800, static_cast<uint8_t>((channels - 1) << 4 | 0x0F)}});
    return w;
}

std::vector<NesWrite> sunsoft5BSquareWrites(int volume) {
    return {{0xC000, 0x00}, {0xE000, 0x7F}, {0xC000, 0x01}, {0xE000, 0x00},
            {0xC000, 0x07}, {0xE000, 0x3E}, {0xC000, 0x08}, {0xE000, static_cast<uint8_t>(volume & 0x0F)}};
}

}  // namespace orv::shared::music
