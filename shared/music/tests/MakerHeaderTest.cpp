// The header fields that the music-file readers look at land where those readers look, and the makers
// refuse what their chips or formats cannot hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shared/music/GbsMaker.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/HesMaker.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/NsfeMaker.hpp"
#include "shared/music/SgcMaker.hpp"
#include "shared/music/SpcMaker.hpp"
#include "shared/music/VgmMaker.hpp"

namespace orv::shared::music {
namespace {

uint32_t le(const std::vector<uint8_t>& b, std::size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// Offset of the first data byte of the NSFE chunk `name`, walking the chunks from offset 4.
std::size_t nsfeChunk(const std::vector<uint8_t>& b, const std::string& name) {
    for (std::size_t o = 4; o + 8 <= b.size(); o += 8 + le(b, o, 4)) {
        if (std::string(b.begin() + static_cast<std::ptrdiff_t>(o + 4),
                        b.begin() + static_cast<std::ptrdiff_t>(o + 8)) == name) {
            return o + 8;
        }
    }
    return b.size();
}

TEST(MakerHeaderTest, FieldsSitWhereReadersLook) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string magic;
        std::size_t offset;
        int width;
        uint32_t value;
    };
    const auto nsfe = makeNsfe({.songCount = 3, .expansionFlags = 0x04});
    const auto ownNsf =
        makeNsf({}, {.code = {0xA9, 0x60}, .loadAddress = 0x8000, .initAddress = 0x8003, .playAddress = 0x8010});
    const auto ownGbs = makeGbs({}, {.code = {0xC9}, .playAddress = 0x0420, .stackPointer = 0xDFFF});
    const auto ownVgm =
        makeVgm({}, {.commands = {0x62, 0x62, 0x62}, .totalSamples = 1470, .loopOffset = 2, .loopSamples = 735});
    const std::vector<Case> cases = {
        {"NSF expansion flags", makeNsf({.expansionFlags = 0x04}), "NESM\x1A", 0x7B, 1, 0x04},
        {"NSF song count", makeNsf({.songCount = 7, .firstSong = 2}), "NESM\x1A", 6, 2, 0x0307},
        {"NSFE INFO flags", nsfe, "NSFE", nsfeChunk(nsfe, "INFO") + 7, 1, 0x04},
        {"NSFE INFO length", nsfe, "NSFE", 4, 4, 10},
        {"VGM version", makeVgm({}), "Vgm ", 8, 4, 0x150},
        {"VGM YM2612 clock", makeVgm({.fmChip = VgmFmChip::YM2612}), "Vgm ", 0x2C, 4, 7670453},
        {"VGM SN76489 only", makeVgm({}), "Vgm ", 0x2C, 4, 0},
        {"VGM YM2413 clock", makeVgm({.fmChip = VgmFmChip::YM2413}), "Vgm ", 0x10, 4, 3579545},
        {"VGM 1.01 data at 0x40", makeVgm({.version = 0x101}), "Vgm ", 0x34, 4, 0},
        {"VGM 1.01 first command", makeVgm({.version = 0x101}), "Vgm ", 0x40, 1, 0x50},
        {"SGC system", makeSgc({.system = SgcSystem::GAME_GEAR}), "SGC\x1A", 40, 1, 1},
        {"SGC song count", makeSgc({.songCount = 9, .firstSong = 4}), "SGC\x1A", 0x24, 2, 0x0904},
        {"KSS Sega flags", makeKss({.chips = KssChips::SEGA_PSG}), "KSCC", 15, 1, 0x02},
        {"KSS Game Gear flags", makeKss({.chips = KssChips::GAME_GEAR_PSG}), "KSCC", 15, 1, 0x06},
        {"KSS MSX-MUSIC flags", makeKss({.chips = KssChips::PSG_AND_MSX_MUSIC}), "KSCC", 15, 1, 0x01},
        {"KSSX first song", makeKss({.header = KssHeader::KSSX, .firstSong = 10, .songCount = 3}), "KSSX", 24, 2, 10},
        {"KSSX last song", makeKss({.header = KssHeader::KSSX, .firstSong = 10, .songCount = 3}), "KSSX", 26, 2, 12},
        {"HES first song", makeHes({.firstSong = 255}), "HESM", 5, 1, 255},
        {"GBS song count", makeGbs({.songCount = 5, .firstSong = 1}), "GBS\x01", 4, 2, 0x0205},
        {"NSF own program init", ownNsf, "NESM\x1A", 0x0A, 2, 0x8003},
        {"NSF own program play", ownNsf, "NESM\x1A", 0x0C, 2, 0x8010},
        {"NSF own program code", ownNsf, "NESM\x1A", 0x80, 2, 0x60A9},
        {"GBS own program play", ownGbs, "GBS\x01", 0x0A, 2, 0x0420},
        {"GBS own program stack", ownGbs, "GBS\x01", 0x0C, 2, 0xDFFF},
        {"VGM own stream loop offset", ownVgm, "Vgm ", 0x1C, 4, 0x40 + 2 - 0x1C},
        {"VGM own stream loop samples", ownVgm, "Vgm ", 0x20, 4, 735},
        {"VGM own stream samples", ownVgm, "Vgm ", 0x18, 4, 1470},
        {"VGM own stream end mark", ownVgm, "Vgm ", 0x43, 1, 0x66},
        {"SPC ID666 present", makeSpc({}), "SNES-SPC700 Sound File Data v0.30", 0x23, 1, 26},
    };
    for (const Case& c : cases) {
        ASSERT_GE(c.bytes.size(), c.magic.size()) << c.name;
        EXPECT_EQ(std::string(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.magic.size())), c.magic)
            << c.name;
        if (c.width > 0) {
            EXPECT_EQ(le(c.bytes, c.offset, c.width), c.value) << c.name;
        }
    }
    EXPECT_EQ(makeSpc({}).size(), 0x10200u);
    const auto vgm = makeVgm({});
    EXPECT_EQ(le(vgm, 4, 4), vgm.size() - 4) << "end-of-file offset";
    const auto vgz = makeVgz({});
    EXPECT_EQ(vgz.at(0), 0x1F);
    EXPECT_EQ(vgz.at(1), 0x8B);
}

TEST(MakerHeaderTest, HeaderTextsAreCutToTheirFields) {
    const std::string longTitle(40, 'x');
    const auto nsf = makeNsf({.title = longTitle});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(nsf.data() + 0x0E)), std::string(31, 'x'));
    EXPECT_EQ(nsf.at(0x0E + 31), 0);
}

TEST(MakerHeaderTest, RefusesWhatTheFormatOrChipCannotHold) {
    const std::vector<std::pair<std::string, std::function<void()>>> refused = {
        {"NSF no songs", [] { makeNsf({.songCount = 0}); }},
        {"NSF 256 songs", [] { makeNsf({.songCount = 256}); }},
        {"NSF first song outside", [] { makeNsf({.songCount = 2, .firstSong = 2}); }},
        {"NSF tone too low", [] { makeNsf({.frequencyHz = 20}); }},
        {"NSF tone too high", [] { makeNsf({.frequencyHz = 20000}); }},
        {"NSF tone not a number", [] { makeNsf({.frequencyHz = 0.0 / 0.0}); }},
        {"NSFE titles per song", [] { makeNsfe({.songCount = 2, .trackTitles = {"one"}}); }},
        {"NSFE lengths per song",
         [] {
             makeNsfe({.songCount = 1, .trackLengthsMs = {1, 2}});
         }},
        {"VGM no seconds", [] { makeVgm({.seconds = 0}); }},
        {"VGM version", [] { makeVgm({.version = 0x99}); }},
        {"VGM tone too low", [] { makeVgm({.frequencyHz = 50}); }},
        {"GBS tone too low", [] { makeGbs({.frequencyHz = 32}); }},
        {"KSS song number", [] { makeKss({.firstSong = 256}); }},
        {"KSSX songs past 255", [] { makeKss({.header = KssHeader::KSSX, .firstSong = 250, .songCount = 7}); }},
        {"HES song number", [] { makeHes({.firstSong = -1}); }},
        {"SPC length", [] { makeSpc({.lengthSeconds = 1000}); }},
        {"SPC tone too high", [] { makeSpc({.frequencyHz = 9000}); }},
        {"SGC no songs", [] { makeSgc({.songCount = 0}); }},
        {"NSF program past $FFFF", [] { makeNsf({}, {.code = std::vector<uint8_t>(0x8001), .loadAddress = 0x8000}); }},
        {"NSF program below $8000", [] { makeNsf({}, {.code = {0x60}, .loadAddress = 0x6000}); }},
        {"GBS program past $7FFF", [] { makeGbs({}, {.code = std::vector<uint8_t>(0x7C01), .loadAddress = 0x0400}); }},
        {"GBS program in the header area", [] { makeGbs({}, {.code = {0xC9}, .loadAddress = 0x0100}); }},
        {"VGM loop past the data", [] { makeVgm({}, {.commands = {0x62}, .totalSamples = 735, .loopOffset = 1}); }},
    };
    for (const auto& [name, make] : refused) {
        EXPECT_THROW(make(), std::invalid_argument) << name;
    }
}

}  // namespace
}  // namespace orv::shared::music
