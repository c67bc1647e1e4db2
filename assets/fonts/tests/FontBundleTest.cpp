#include "design/theme/OrvelFontStyle.hpp"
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

// Every selectable style's font file draws every character the style claims to draw.
TEST(FontBundleTest, EveryCoverageCharacterOfEveryStyleHasAGlyph) {
    using orv::design::theme::OrvelFontStyle;
    for (const OrvelFontStyle* style :
         {&OrvelFontStyle::Chrono(), &OrvelFontStyle::FantasyVI(), &OrvelFontStyle::ToThePast(),
          &OrvelFontStyle::RobotMaster(), &OrvelFontStyle::Mana(), &OrvelFontStyle::Bros1()}) {
        const FontFace face = load(DESIGN.parent_path() / *style->fontPath());
        for (const char16_t c : style->coverage()) {
            EXPECT_TRUE(face.hasGlyph(c)) << *style->fontPath() << " lacks U+" << std::hex << static_cast<unsigned>(c);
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
