#include "ui/text/FontFace.hpp"

#include "platform/files/PosixFileSystem.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using orv::ui::text::FontFace;

const std::filesystem::path FONTS = std::filesystem::path(ORV_BUNDLE_DIR) / "fonts";
const std::filesystem::path DESIGN = FONTS / "com.morvane.orveltide.core.designsystem.resources/font";

FontFace load(const std::filesystem::path& file) {
    return FontFace(file.filename().string(), orv::platform::files::PosixFileSystem().read(file, 64u << 20));
}

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

// Every selectable style's font file and the characters it must draw besides A-Z, a-z and 0-9.
struct StyleCoverage {
    const char* file;
    Ranges further;
};

const std::vector<StyleCoverage> STYLES{
    {"chrono_trigger.ttf",
     {{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}, {0x2018, 0x2019}, {0x201C, 0x201D}}},
    {"sixtek_black.ttf",
     {{0x21, 0x23},
      {0x25, 0x25},
      {0x27, 0x2F},
      {0x3A, 0x3F},
      {0x5B, 0x5D},
      {0x5F, 0x60},
      {0x7B, 0x7E},
      {0xA1, 0xA1},
      {0xAB, 0xAB},
      {0xBB, 0xBB},
      {0xBF, 0xBF},
      {0xD7, 0xD7},
      {0x2018, 0x2019},
      {0x201C, 0x201D},
      {0x2025, 0x2026}}},
    {"return_of_ganon.ttf",
     {{0x21, 0x22},
      {0x27, 0x29},
      {0x2C, 0x2E},
      {0x3A, 0x3B},
      {0x3D, 0x3D},
      {0x3F, 0x3F},
      {0x5B, 0x5B},
      {0x5D, 0x5D},
      {0x2010, 0x2010},
      {0x2018, 0x2019},
      {0x201C, 0x201D},
      {0x2026, 0x2026}}},
    {"megaman_2.ttf",
     {{0x21, 0x21},
      {0x24, 0x24},
      {0x27, 0x27},
      {0x2C, 0x2F},
      {0x3A, 0x3B},
      {0x3D, 0x3D},
      {0x3F, 0x3F},
      {0x5C, 0x5C},
      {0x5F, 0x5F},
      {0x2018, 0x2019}}},
    {"manaspace.ttf",
     {{0x21, 0x29},
      {0x2B, 0x2F},
      {0x3A, 0x3B},
      {0x3D, 0x3D},
      {0x3F, 0x40},
      {0x5B, 0x5D},
      {0x5F, 0x5F},
      {0x7B, 0x7D},
      {0x2010, 0x2010},
      {0x2018, 0x2019},
      {0x201C, 0x201D}}},
    {"super_mario_bros_nes.ttf",
     {{0x21, 0x2F},     {0x3A, 0x40},     {0x5B, 0x60},     {0x7B, 0x7E},     {0xA1, 0xA1},     {0xA9, 0xA9},
      {0xAB, 0xAB},     {0xAE, 0xAE},     {0xB0, 0xB0},     {0xB7, 0xB7},     {0xBB, 0xBB},     {0xBF, 0xCF},
      {0xD1, 0xDD},     {0xDF, 0xEF},     {0xF1, 0xFD},     {0xFF, 0x101},    {0x112, 0x113},   {0x12A, 0x12B},
      {0x14C, 0x14D},   {0x152, 0x153},   {0x16A, 0x16B},   {0x178, 0x178},   {0x2010, 0x2010}, {0x2013, 0x2014},
      {0x2018, 0x2019}, {0x201C, 0x201D}, {0x2022, 0x2022}, {0x2026, 0x2026}, {0x2122, 0x2122}, {0x2190, 0x2193},
      {0x2605, 0x2606}, {0x2665, 0x2665}, {0x266A, 0x266A}}},
};

TEST(FontBundleTest, EveryCoverageCharacterOfEveryStyleHasAGlyph) {
    for (const StyleCoverage& style : STYLES) {
        const FontFace face = load(DESIGN / style.file);
        Ranges ranges = style.further;
        ranges.insert(ranges.end(), {{'A', 'Z'}, {'a', 'z'}, {'0', '9'}});
        for (const auto& [first, last] : ranges) {
            for (char32_t c = first; c <= last; ++c) {
                EXPECT_TRUE(face.hasGlyph(c)) << style.file << " lacks U+" << std::hex << static_cast<unsigned>(c);
            }
        }
    }
}

TEST(FontBundleTest, TheSevenFontsAreDistinctFilesAndUnifontCoversWhatTheBaseLacks) {
    std::set<std::vector<std::uint8_t>> contents;
    for (const char* name : {"chrono_trigger.ttf", "dotgothic16_regular.ttf", "manaspace.ttf", "megaman_2.ttf",
                             "return_of_ganon.ttf", "sixtek_black.ttf", "super_mario_bros_nes.ttf"}) {
        contents.insert(orv::platform::files::PosixFileSystem().read(DESIGN / name, 64u << 20));
        EXPECT_NO_THROW(load(DESIGN / name)) << name;
    }
    EXPECT_EQ(contents.size(), 7u);
    const FontFace base = load(DESIGN / "dotgothic16_regular.ttf");
    const FontFace unifont = load(FONTS / "unifont.otf");
    for (const char32_t c : {U'한', U'글', U'这', U'们', U'门'}) {
        EXPECT_TRUE(unifont.hasGlyph(c)) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_FALSE(base.hasGlyph(U'한'));
    EXPECT_TRUE(base.hasGlyph(U'か'));
    for (const char* licence : {"DotGothic16.txt", "Galmuri.txt", "Misaki.txt", "Unifont.txt"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(FONTS / "licences" / licence)) << licence;
    }
}

}  // namespace
