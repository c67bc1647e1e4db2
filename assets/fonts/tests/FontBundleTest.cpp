#include "design/resources/Fonts.hpp"
#include "design/theme/FallbackFonts.hpp"
#include "design/theme/OrvelFontStyle.hpp"
#include "design/theme/OrvelTextFace.hpp"
#include "ui/text/FontCollection.hpp"
#include "ui/text/FontFace.hpp"
#include "ui/text/TextLayout.hpp"
#include "ui/text/TextRaster.hpp"

#include "platform/files/PosixFileSystem.hpp"
#include "platform/text/Utf16.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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

using orv::design::theme::OrvelFontStyle;
using orv::design::theme::OrvelTextFace;
namespace text = orv::ui::text;

const OrvelFontStyle* const STYLES[] = {&OrvelFontStyle::Classic(),     &OrvelFontStyle::Chrono(),
                                        &OrvelFontStyle::FantasyVI(),   &OrvelFontStyle::ToThePast(),
                                        &OrvelFontStyle::RobotMaster(), &OrvelFontStyle::Mana(),
                                        &OrvelFontStyle::Bros1()};

// The typography's sizes and line heights (sp, drawn here at one pixel per sp).
const std::pair<float, float> SIZES[] = {{24, 30}, {20, 26}, {16, 22}, {14, 18}, {12, 16}};

// The fonts as the window has them: the chain, and each style's own font under its resource key.
struct WindowFonts {
    text::FontCollection fonts;

    WindowFonts() {
        orv::design::theme::setFallbackFonts(
            fonts, orv::platform::files::PosixFileSystem().read(FONTS / "unifont.otf", 64u << 20));
        const auto& base = orv::design::resources::dotgothic16_regular();
        fonts.add(base.id, orv::platform::files::PosixFileSystem().read(DESIGN / "dotgothic16_regular.ttf", 64u << 20));
        for (const OrvelFontStyle* style : STYLES) {
            if (style->font() != nullptr) {
                fonts.add(style->font()->id, orv::platform::files::PosixFileSystem().read(
                                                 DESIGN.parent_path() / *style->fontPath(), 64u << 20));
            }
        }
    }

    text::TextLayoutResult layout(const OrvelFontStyle& style, const std::string& utf8, std::pair<float, float> size) {
        orv::ui::foundation::TextStyle body;
        body.fontSize = orv::ui::unit::Sp{size.first};
        const OrvelTextFace face{&style, style.font() ? std::optional(style.font()->id) : std::nullopt};
        text::TextLayoutInput input;
        input.text = face.styled(utf8, body);
        input.style = {orv::design::resources::dotgothic16_regular().id, size.first, size.second};
        input.softWrap = false;
        return text::layoutText(fonts, input);
    }
};

// Every character the string tables of the nine languages use, each once (UTF-8).
std::vector<std::string> charactersOfTheStringTables() {
    std::set<std::u16string> seen;
    const std::filesystem::path source(ORV_SOURCE_DIR);
    for (auto entry = std::filesystem::recursive_directory_iterator(source);
         entry != std::filesystem::recursive_directory_iterator(); ++entry) {
        const std::string name = entry->path().filename().string();
        if (entry->is_directory() && (name.starts_with(".") || name.starts_with("build"))) {
            entry.disable_recursion_pending();
            continue;
        }
        if (entry->path().extension() != ".json" || entry->path().parent_path().filename() != "strings")
            continue;
        const std::vector<std::uint8_t> bytes = orv::platform::files::PosixFileSystem().read(entry->path(), 16u << 20);
        const std::u16string units = orv::platform::text::toUtf16(std::string(bytes.begin(), bytes.end()));
        for (std::size_t i = 0; i < units.size(); ++i) {
            const std::size_t length = units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size() ? 2 : 1;
            if (units[i] > 0x20 && units[i] != 0x7F)
                seen.insert(units.substr(i, length));
            i += length - 1;
        }
    }
    std::vector<std::string> characters;
    for (const std::u16string& unit : seen)
        characters.push_back(orv::platform::text::fromUtf16(unit));
    return characters;
}

// Draws the layout with room around it and gives the covered rows outside its box (0 when every glyph is whole).
int rowsOutsideTheBox(text::TextRasterizer& raster, const text::TextLayoutResult& layout) {
    constexpr int PAD = 16;
    text::RgbaBuffer buffer(layout.width + 2 * PAD + 64, layout.height + 2 * PAD);
    raster.draw(layout, buffer, PAD, PAD, {});
    int outside = 0;
    for (int row = 0; row < buffer.height; ++row) {
        if (row >= PAD && row < PAD + layout.height)
            continue;
        for (int column = 0; column < buffer.width; ++column)
            if (buffer.rgba[(static_cast<std::size_t>(row) * buffer.width + column) * 4 + 3] != 0) {
                ++outside;
                break;
            }
    }
    return outside;
}

// Every character of the nine languages' texts, in every font style at every size, is drawn inside its line box:
// no capital loses its top row, no descender its tail.
TEST(FontBundleTest, EveryCharacterTheTextsUseIsDrawnWholeInItsLineInEveryStyle) {
    WindowFonts window;
    text::TextRasterizer raster;
    const std::vector<std::string> characters = charactersOfTheStringTables();
    ASSERT_GT(characters.size(), 1000u);  // Latin, kana, kanji, Hangul and Chinese
    for (const OrvelFontStyle* style : STYLES) {
        for (const auto& size : SIZES) {
            // Lines of 64 characters apart, so that each line is checked against its own box.
            for (std::size_t from = 0; from < characters.size(); from += 64) {
                std::string line;
                for (std::size_t i = from; i < std::min(from + 64, characters.size()); ++i)
                    line += characters[i] + " ";
                if (rowsOutsideTheBox(raster, window.layout(*style, line, size)) == 0)
                    continue;
                for (std::size_t i = from; i < std::min(from + 64, characters.size()); ++i) {
                    EXPECT_EQ(rowsOutsideTheBox(raster, window.layout(*style, characters[i], size)), 0)
                        << style->name() << " at " << size.first << " sp: " << characters[i];
                }
            }
        }
    }
}

// A bracket or sign the style's font lacks, among its letters, takes their size; glyphs Unifont draws for what the
// base font lacks have the base font's two-pixel stems; the base font's misdrawn "ç" comes from Unifont.
TEST(FontBundleTest, FallbackGlyphsShareTheStylesSizeAndWeight) {
    WindowFonts window;
    for (const OrvelFontStyle* style : STYLES) {
        for (const char* words : {"English (UK)", "Tom & Jerry", "100%"}) {
            const text::TextLayoutResult layout = window.layout(*style, words, {16, 22});
            ASSERT_FALSE(layout.glyphs.empty());
            for (const text::PositionedGlyph& glyph : layout.glyphs)
                EXPECT_EQ(glyph.pixelSize, layout.glyphs.front().pixelSize) << style->name() << ": " << words;
        }
    }

    text::TextRasterizer raster;
    const text::TextLayoutResult korean = window.layout(OrvelFontStyle::Classic(), "한국어简", {16, 22});
    for (const text::PositionedGlyph& glyph : korean.glyphs) {
        ASSERT_EQ(glyph.font->key(), orv::design::theme::UNIFONT_KEY);
        text::TextLayoutResult alone;
        alone.width = 40;
        alone.height = 40;
        alone.glyphs = {glyph};
        alone.glyphs[0].x = 8;
        alone.glyphs[0].y = 24;
        const text::CoverageMask mask = raster.mask(alone);
        int stems = 0;
        for (int row = 0; row < mask.height; ++row) {
            for (int column = 0; column < mask.width; ++column) {
                const auto at = [&](int c) {
                    return c >= 0 && c < mask.width && mask.coverage[row * mask.width + c] != 0;
                };
                if (at(column) && !at(column - 1)) {
                    ++stems;
                    EXPECT_TRUE(at(column + 1)) << "a one-pixel stem in glyph " << glyph.glyphId;
                }
            }
        }
        EXPECT_GT(stems, 0);
    }

    const text::TextLayoutResult francais = window.layout(OrvelFontStyle::Classic(),
                                                          "Fran\xC3\xA7"
                                                          "ais",
                                                          {16, 22});
    ASSERT_EQ(francais.glyphs.size(), 8u);
    EXPECT_EQ(francais.glyphs[4].font->key(), orv::design::theme::UNIFONT_KEY);
    EXPECT_EQ(francais.glyphs[3].font->key(), orv::design::resources::dotgothic16_regular().id);
}

}  // namespace
