// GSF, miniGSF and gsflib files played by libmgba (through the test's own small loader): audible at the
// requested pitch, each overlay at its own pitch, library chains of any depth up to the loader's limit,
// and the tags as written.
#include <gtest/gtest.h>

#include <zlib.h>
#include <map>
#include <string>
#include <vector>

#include "shared/music/GsfMaker.hpp"
#include "shared/music/PcmAnalysis.hpp"
#include "shared/music/tests/MgbaRender.hpp"

namespace orv::shared::music {
namespace {

constexpr int RATE = 48000;

// Plays the song for 1.3 s and measures the last second.
PcmMeasure play(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& song) {
    const std::vector<int16_t> pcm = renderGbaImage(assembleGsfImage(files, song), RATE, RATE * 13 / 10);
    const std::span<const int16_t> tail(pcm.data() + RATE * 3 / 10 * 2, static_cast<std::size_t>(RATE) * 2);
    return measurePcm(tail, 2, RATE);
}

TEST(GsfMakerTest, WholeSongPlaysItsTone) {
    for (double hz : {261.63, 440.0, 1046.5}) {
        const PcmMeasure m = play({{"song.gsf", makeGsf({.frequencyHz = hz})}}, "song.gsf");
        EXPECT_GT(m.rms, 0.02) << hz;
        EXPECT_NEAR(m.dominantHz, hz, hz * 0.02) << hz;
    }
}

TEST(GsfMakerTest, EachOverlayOnOneLibraryPlaysItsOwnPitch) {
    std::map<std::string, std::vector<uint8_t>> files = {
        {"base.gsflib", makeGsfLib({.frequencyHz = 220, .library = ""})},
        {"a.minigsf", makeMiniGsf({.frequencyHz = 330, .library = "base.gsflib"})},
        {"b.minigsf", makeMiniGsf({.frequencyHz = 659.25, .library = "base.gsflib"})},
    };
    const PcmMeasure a = play(files, "a.minigsf");
    const PcmMeasure b = play(files, "b.minigsf");
    EXPECT_GT(a.rms, 0.02);
    EXPECT_GT(b.rms, 0.02);
    EXPECT_NEAR(a.dominantHz, 330, 330 * 0.02);
    EXPECT_NEAR(b.dominantHz, 659.25, 659.25 * 0.02);
    // The library alone keeps its own pitch: the overlay is what changes it.
    const PcmMeasure base = play(files, "base.gsflib");
    EXPECT_NEAR(base.dominantHz, 220, 220 * 0.02);
}

TEST(GsfMakerTest, LibraryChainsOfEveryDepthPlayTheSongsPitch) {
    for (int depth : {1, 2, 8}) {
        const std::vector<GsfFile> chain = makeGsfChain({.frequencyHz = 523.25, .depth = depth});
        ASSERT_EQ(chain.size(), static_cast<std::size_t>(depth) + 1);
        EXPECT_EQ(chain[0].name, "chain.minigsf");
        EXPECT_EQ(chain.back().name, "chain-" + std::to_string(depth) + ".gsflib");
        std::map<std::string, std::vector<uint8_t>> files;
        for (const GsfFile& f : chain)
            files[f.name] = f.bytes;
        for (std::size_t level = 0; level + 1 < chain.size(); ++level) {
            EXPECT_EQ(psfTags(chain[level].bytes).at("_lib"), chain[level + 1].name);
        }
        const PcmMeasure m = play(files, chain[0].name);
        EXPECT_GT(m.rms, 0.02) << depth;
        EXPECT_NEAR(m.dominantHz, 523.25, 523.25 * 0.02) << depth;
    }
    // Nine levels are one more than a loader follows.
    std::map<std::string, std::vector<uint8_t>> tooDeep;
    for (const GsfFile& f : makeGsfChain({.depth = 9}))
        tooDeep[f.name] = f.bytes;
    EXPECT_THROW(assembleGsfImage(tooDeep, "chain.minigsf"), std::runtime_error);
}

TEST(GsfMakerTest, HeaderProgramAndTagsAreAsWritten) {
    const std::vector<uint8_t> gsf = makeGsf({.frequencyHz = 440,
                                              .tags = {.title = "Stage 1",
                                                       .artist = "Composer",
                                                       .game = "GBA Game",
                                                       .length = "1:30",
                                                       .fade = "5",
                                                       .volume = "1.5",
                                                       .extra = {{"_lib2", "b.gsflib"}, {"comment", "a=b"}}}});
    ASSERT_GE(gsf.size(), 16u);
    EXPECT_EQ(std::string(gsf.begin(), gsf.begin() + 3), "PSF");
    EXPECT_EQ(gsf[3], 0x22);
    const auto le32 = [&](std::size_t at) {
        return gsf[at] | gsf[at + 1] << 8 | gsf[at + 2] << 16 | static_cast<uint32_t>(gsf[at + 3]) << 24;
    };
    EXPECT_EQ(le32(4), 0u);  // no reserved area
    const uint32_t programSize = le32(8);
    EXPECT_EQ(le32(12), static_cast<uint32_t>(crc32(0, gsf.data() + 16, programSize)));
    // A zlib stream (not raw deflate) whose 12-byte header places the program at the cartridge.
    std::vector<uint8_t> section(4096);
    uLongf produced = static_cast<uLongf>(section.size());
    ASSERT_EQ(uncompress(section.data(), &produced, gsf.data() + 16, programSize), Z_OK);
    ASSERT_GE(produced, 12u);
    EXPECT_EQ(section[3], 0x08);  // entry point 0x08000000
    EXPECT_EQ(section[7], 0x08);  // load offset 0x08000000
    EXPECT_EQ(section[8] | section[9] << 8, static_cast<int>(produced) - 12);

    const std::map<std::string, std::string> expected = {
        {"title", "Stage 1"}, {"artist", "Composer"}, {"game", "GBA Game"},  {"length", "1:30"},
        {"fade", "5"},        {"volume", "1.5"},      {"_lib2", "b.gsflib"}, {"comment", "a=b"}};
    EXPECT_EQ(psfTags(gsf), expected);
    // A file without tags carries no tag block at all.
    const std::vector<uint8_t> bare = makeGsf({.frequencyHz = 440});
    EXPECT_EQ(bare.size(), 16u + (bare[8] | bare[9] << 8));
}

TEST(GsfMakerTest, MiniGsfNeedsALibraryAndTonesMustBePlayable) {
    EXPECT_THROW(makeMiniGsf({.frequencyHz = 440, .library = ""}), std::invalid_argument);
    EXPECT_THROW(makeGsf({.frequencyHz = 10}), std::invalid_argument);
    EXPECT_THROW(makeGsfChain({.depth = 0}), std::invalid_argument);
    std::map<std::string, std::vector<uint8_t>> orphan = {{"a.minigsf", makeMiniGsf({.library = "gone.gsflib"})}};
    EXPECT_THROW(assembleGsfImage(orphan, "a.minigsf"), std::runtime_error);
}

}  // namespace
}  // namespace orv::shared::music
