#include "ui/text/FontCollection.hpp"
#include "ui/text/TextLayout.hpp"
#include "ui/text/TextMeasurer.hpp"
#include "ui/text/TextRaster.hpp"

#include "platform/files/PosixFileSystem.hpp"
#include "platform/text/Utf16.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace orv::ui::text {
namespace {

std::vector<std::uint8_t> readFile(const char* path) {
    return platform::files::PosixFileSystem().read(path, 64u << 20);
}

// The chain of the tests: an 8-pixel Japanese pixel font as a style or span font, DotGothic16 as the base
// and Unifont last.
class TextLayoutTest : public ::testing::Test {
  protected:
    TextLayoutTest() {
        fonts_.add("font:base", readFile(ORV_TEST_FONT_BASE));
        fonts_.add("font:unifont", readFile(ORV_TEST_FONT_LAST));
        fonts_.add("font:other", readFile(ORV_TEST_FONT_OTHER));
        fonts_.setFallbacks({"font:base", "font:unifont"});
    }

    TextLayoutResult layout(AnnotatedString text, TextStyle style = {"font:base", 16.0f, {}}, int maxWidth = INT_MAX) {
        return layoutText(fonts_, {.text = std::move(text), .style = std::move(style), .maxWidth = maxWidth});
    }

    // The code point each glyph draws.
    static char32_t codePointAt(const std::u16string& units, std::size_t index) {
        const char16_t unit = units[index];
        if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < units.size()) {
            return 0x10000 + ((unit - 0xD800) << 10) + (units[index + 1] - 0xDC00);
        }
        return unit;
    }

    FontCollection fonts_;
};

TEST_F(TextLayoutTest, EveryCharacterOfMixedScriptsComesFromTheFirstFontInTheChainThatHasIt) {
    const std::string text = "Orvel かなカナ 한글 简体中文 ÉÀ";
    for (const char* styleFont : {"font:base", "font:other"}) {
        const TextLayoutResult result = layout(text, {styleFont, 16.0f, {}});
        const std::u16string units = platform::text::toUtf16(text);
        std::set<std::string> used;
        ASSERT_FALSE(result.glyphs.empty());
        for (const PositionedGlyph& glyph : result.glyphs) {
            const char32_t c = codePointAt(units, glyph.cluster);
            ASSERT_NE(glyph.font, nullptr);
            EXPECT_NE(glyph.glyphId, 0u) << "tofu for U+" << std::hex << static_cast<unsigned>(c);
            const std::string_view keys[] = {styleFont};
            EXPECT_EQ(glyph.font, fonts_.fontFor(c, keys)) << std::hex << static_cast<unsigned>(c);
            used.insert(glyph.font->key());
        }
        // Hangul is Unifont's in both chains.
        EXPECT_TRUE(used.contains("font:unifont")) << styleFont;
        EXPECT_TRUE(used.contains(styleFont));
        EXPECT_EQ(result.lines.size(), 1u);
    }
    EXPECT_FALSE(fonts_.find("font:base")->hasGlyph(U'한'));
    const std::string_view base[] = {"font:base"};
    EXPECT_TRUE(uncoveredCharacters(fonts_, "A한简", base).empty());
    EXPECT_EQ(uncoveredCharacters(fonts_, "A\U0010FFFD", base), std::vector<char32_t>{U'\U0010FFFD'});
}

TEST_F(TextLayoutTest, ASpanInAnotherFontAndSizeMeasuresAndDrawsAsSuch) {
    const AnnotatedString mixed = AnnotatedString::Builder()
                                      .append("ab")
                                      .append("CD", {.fontFamily = "font:other", .fontSize = 32.0f})
                                      .append("ef")
                                      .build();
    const TextLayoutResult result = layout(mixed);
    const int ab = layout("ab").lines[0].width;
    const int cd = layout("CD", {"font:other", 32.0f, {}}).lines[0].width;
    const int ef = layout("ef").lines[0].width;
    EXPECT_EQ(result.lines[0].width, ab + cd + ef);
    ASSERT_EQ(result.glyphs.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const bool span = i == 2 || i == 3;
        EXPECT_EQ(result.glyphs[i].font->key(), span ? "font:other" : "font:base") << i;
        EXPECT_EQ(result.glyphs[i].pixelSize, span ? 32 : 16) << i;
    }
    const FontMetrics big = fonts_.find("font:other")->metrics(32);
    EXPECT_GE(result.height, big.ascent + big.descent);
    EXPECT_EQ(result.glyphs[2].x, ab);
}

TEST_F(TextLayoutTest, OneLineWithEllipsisStaysInsideTheWidth) {
    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    for (const int width : {40, 100, 157}) {
        const TextLayoutResult result = layoutText(fonts_, {.text = text,
                                                            .style = {"font:base", 16.0f, {}},
                                                            .maxWidth = width,
                                                            .maxLines = 1,
                                                            .overflow = TextOverflow::ELLIPSIS});
        ASSERT_EQ(result.lines.size(), 1u);
        EXPECT_TRUE(result.lines[0].ellipsized);
        EXPECT_TRUE(result.didOverflowHeight);
        EXPECT_LE(result.lines[0].width, width);
        EXPECT_LE(result.width, width);
        const PositionedGlyph& last = result.glyphs.back();
        EXPECT_EQ(last.cluster, result.lines[0].end);
        EXPECT_GT(last.x, 0);
    }
    // Without the ellipsis the line is cut at a word.
    const TextLayoutResult clipped =
        layoutText(fonts_, {.text = text, .style = {"font:base", 16.0f, {}}, .maxWidth = 100, .maxLines = 2});
    EXPECT_EQ(clipped.lines.size(), 2u);
    EXPECT_FALSE(clipped.lines[1].ellipsized);
}

// The end of the grapheme that starts at `index`: one code point (both halves of a surrogate pair) and
// the marks after it (the fixtures use Latin combining marks, which take no width, and Devanagari vowel
// signs, which do).
std::size_t graphemeEnd(const std::u16string& units, std::size_t index) {
    auto isMark = [](char16_t unit) { return (unit >= 0x0300 && unit <= 0x036F) || unit == 0x093E || unit == 0x0940; };
    index += units[index] >= 0xD800 && units[index] < 0xDC00 ? 2 : 1;
    while (index < units.size() && isMark(units[index])) {
        ++index;
    }
    return index;
}

TEST_F(TextLayoutTest, TheLastKeptLineFillsWithTheRestOfItsParagraphUpToTheEllipsis) {
    const TextStyle style{"font:base", 16.0f, {}};
    const std::vector<std::string> texts = {
        "A rather long title for a song that never quite comes to an end at all",
        "\u0915\u093E\u0930\u0940\u0915\u093E \u0915\u0940\u0930\u093E Cafe\u0301 \U0001F3B5\U0001F3B5 "
        "n\u0303o\u0308e\u0301 \U0001D11E\U0001D11E\U0001D11E a\u0301\u0302u\u0308 "
        "\u0915\u093E\u0915\u0940\u0915\u093E "
        "mmmm e\u0301e\u0301e\u0301e\u0301 \U0001F3B5 \u0915\u093E\u0930\u0940\u0915\u093E\u0930\u0940",
        "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D6\u05D4\u05D5 \u05E9\u05D9\u05E8 "
        "\u05D0\u05E8\u05D5\u05DA "
        "\u05DE\u05D0\u05D5\u05D3 \u05E9\u05DC\u05D0 \u05E0\u05D2\u05DE\u05E8 \u05DC\u05E2\u05D5\u05DC\u05DD "
        "\u05D5\u05E2\u05D5\u05D3 \u05E7\u05E6\u05EA",
    };
    // The width of a text on one unbroken line.
    auto widthOf = [&](const std::u16string& units) { return layout(platform::text::fromUtf16(units), style).width; };
    const TextLayoutResult ellipsisAlone = layout("\u2026", style);
    ASSERT_EQ(ellipsisAlone.glyphs.size(), 1u);

    struct Case {
        std::size_t text = 0;
        int width = 0;
        int maxLines = 0;
    };
    std::vector<Case> cases;
    for (std::size_t text = 0; text < texts.size(); ++text) {
        for (int width = 20; width <= 160; width += 3) {
            for (const int maxLines : {1, 2}) {
                cases.push_back({text, width, maxLines});
            }
        }
    }
    for (const Case& c : cases) {
        const std::string& text = texts[c.text];
        const std::u16string units = platform::text::toUtf16(text);
        SCOPED_TRACE("text " + std::to_string(c.text) + " width " + std::to_string(c.width) + " maxLines " +
                     std::to_string(c.maxLines));
        const TextLayoutResult result = layoutText(fonts_, {.text = text,
                                                            .style = style,
                                                            .maxWidth = c.width,
                                                            .maxLines = c.maxLines,
                                                            .overflow = TextOverflow::ELLIPSIS});
        const TextLayoutResult unbounded = layoutText(fonts_, {.text = text, .style = style, .maxWidth = c.width});
        ASSERT_GT(unbounded.lines.size(), static_cast<std::size_t>(c.maxLines));
        ASSERT_EQ(result.lines.size(), static_cast<std::size_t>(c.maxLines));
        EXPECT_TRUE(result.didOverflowHeight);
        for (int i = 0; i + 1 < c.maxLines; ++i) {
            EXPECT_EQ(result.lines[i], unbounded.lines[i]);
        }
        const LineInfo& last = result.lines.back();
        EXPECT_TRUE(last.ellipsized);
        EXPECT_EQ(last.start, unbounded.lines[c.maxLines - 1].start);
        EXPECT_LE(last.width, c.width);
        EXPECT_LE(result.width, c.width);

        // The glyph run of the last line ends in the ellipsis, rightmost, and lies inside the width.
        const PositionedGlyph& ellipsis = result.glyphs.back();
        EXPECT_EQ(ellipsis.glyphId, ellipsisAlone.glyphs[0].glyphId);
        EXPECT_EQ(ellipsis.font, ellipsisAlone.glyphs[0].font);
        EXPECT_EQ(ellipsis.cluster, last.end);
        EXPECT_LE(ellipsis.x + ellipsisAlone.width, c.width);
        for (const PositionedGlyph& glyph : result.glyphs) {
            if (glyph.y == ellipsis.y && &glyph != &ellipsis) {
                EXPECT_GE(glyph.cluster, last.start);
                EXPECT_LT(glyph.cluster, last.end);
                EXPECT_GE(glyph.x, 0);
                EXPECT_LE(glyph.x, ellipsis.x);  // equal for a mark that takes no width
            }
        }

        // The kept text is the longest prefix from the line's start that fits with the ellipsis: cut
        // between graphemes, with no white space before the ellipsis.
        const std::u16string kept = units.substr(last.start, last.end - last.start);
        EXPECT_LE(widthOf(kept + u"\u2026"), c.width);
        if (!kept.empty()) {
            EXPECT_NE(kept.back(), u' ');
        }
        std::size_t boundary = last.start;
        while (boundary < last.end) {
            boundary = graphemeEnd(units, boundary);
        }
        EXPECT_EQ(boundary, last.end) << "cut inside a grapheme";
        std::size_t longer = last.end;
        while (longer < units.size() && units[longer] == u' ') {
            ++longer;
        }
        ASSERT_LT(longer, units.size());
        longer = graphemeEnd(units, longer);
        EXPECT_GT(widthOf(units.substr(last.start, longer - last.start) + u"\u2026"), c.width);
    }
}

TEST_F(TextLayoutTest, TextThatFitsIsNeverEllipsized) {
    const TextStyle style{"font:base", 16.0f, {}};
    const std::string title = "A rather long title";
    const int whole = layout(title, style).width;
    struct Case {
        int width = 0;
        int maxLines = 0;
    };
    // Exactly as wide as the text, wider, and two lines of it in two lines.
    for (const Case c : {Case{whole, 1}, Case{whole + 30, 1}, Case{whole - 20, 2}, Case{whole - 20, 3}}) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.maxLines));
        const TextLayoutResult result = layoutText(fonts_, {.text = title,
                                                            .style = style,
                                                            .maxWidth = c.width,
                                                            .maxLines = c.maxLines,
                                                            .overflow = TextOverflow::ELLIPSIS});
        const TextLayoutResult plain = layoutText(fonts_, {.text = title, .style = style, .maxWidth = c.width});
        EXPECT_FALSE(result.didOverflowHeight);
        EXPECT_EQ(result.lines, plain.lines);
        EXPECT_EQ(result.glyphs, plain.glyphs);
        for (const LineInfo& line : result.lines) {
            EXPECT_FALSE(line.ellipsized);
        }
    }
}

TEST_F(TextLayoutTest, EmptyTextKeepsOneLineOfTheStylesHeight) {
    const FontMetrics metrics = fonts_.find("font:base")->metrics(16);
    const TextLayoutResult empty = layout("");
    ASSERT_EQ(empty.lines.size(), 1u);
    EXPECT_EQ(empty.height, metrics.ascent + metrics.descent);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.firstBaseline(), metrics.ascent);
    EXPECT_EQ(layout("", {"font:base", 16.0f, 22.0f}).height, 22);
    EXPECT_EQ(layout("A", {"font:base", 16.0f, 22.0f}).height, 22);
    EXPECT_EQ(layout("a\n\nb", {"font:base", 16.0f, 22.0f}).lines.size(), 3u);
}

TEST_F(TextLayoutTest, LinesWrapAtWordsAndWithinWordsOnlyWhenAWordIsTooWide) {
    const int word = layout("aaaa").lines[0].width;
    const int space = layout("aaaa bbbb").lines[0].width - 2 * word;
    const TextLayoutResult two = layout("aaaa bbbb cccc", {"font:base", 16.0f, {}}, 2 * word + space);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.lines[0].width, 2 * word + space);  // trailing space not counted
    EXPECT_EQ(two.lines[1].start, 10u);
    EXPECT_EQ(two.minIntrinsicWidth, word);
    EXPECT_EQ(two.maxIntrinsicWidth, 3 * word + 2 * space);

    const TextLayoutResult split = layout("aaaaaaaa", {"font:base", 16.0f, {}}, word);
    EXPECT_EQ(split.lines.size(), 2u);
    for (const LineInfo& line : split.lines) {
        EXPECT_LE(line.width, word);
    }
    const TextLayoutResult narrow = layout("aa", {"font:base", 16.0f, {}}, 1);  // one character per line at least
    EXPECT_EQ(narrow.lines.size(), 2u);

    const TextLayoutResult unwrapped = layoutText(
        fonts_, {.text = "aaaa bbbb cccc", .style = {"font:base", 16.0f, {}}, .maxWidth = word, .softWrap = false});
    EXPECT_EQ(unwrapped.lines.size(), 1u);
    EXPECT_TRUE(unwrapped.didOverflowWidth);
    EXPECT_EQ(unwrapped.width, word);
}

TEST_F(TextLayoutTest, ANameJoinedByHyphensInLowerCaseIsNeverSplitAtItsHyphens) {
    const TextStyle style{"font:base", 16.0f, {}};
    struct Case {
        std::string text;
        std::string firstLine;        // the width: all of this, up to a hyphen
        std::size_t secondLineStart;  // in UTF-16 units
    };
    const std::vector<Case> cases{
        // The whole name goes to the next line.
        {"install xdg-desktop-portal-gtk, zenity", "install xdg-desktop-", 8},
        {"インストール xdg-desktop-portal-gtk", "インストール xdg-", 7},
        {"get libclang-rt-14-dev", "get libclang-rt-", 4},
        // Other hyphens break as before: after one before a capital, or with a capital before it.
        {"Add-on-Pakete entfernen", "Add-on-", 7},
        {"the X-Ray window", "the X-", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int width = layout(AnnotatedString(c.firstLine), style).lines[0].width;
        const TextLayoutResult wrapped = layout(AnnotatedString(c.text), style, width);
        ASSERT_GE(wrapped.lines.size(), 2u);
        EXPECT_EQ(wrapped.lines[1].start, c.secondLineStart);
    }
}

TEST_F(TextLayoutTest, KoreanBreaksBetweenWordsAtSpacesWhileChineseAndJapaneseBreakBetweenCharacters) {
    const TextStyle style{"font:base", 16.0f, {}};
    struct Case {
        std::string text;
        bool onlyAtSpaces;
    };
    const std::vector<Case> cases{
        {"음악 파일이나 폴더를 골라 라이브러리에 추가할 수 있어요. Orveltide는 2곡을 재생해요.", true},
        {"音楽ファイルやフォルダを選んでライブラリに追加できます。", false},
        {"选择音乐文件或文件夹，把它们加入音乐库。", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string units = platform::text::toUtf16(c.text);
        const int full = layout(AnnotatedString(c.text), style).lines[0].width;
        bool splitInside = false;
        // Every width from the longest word's up to the whole text.
        for (int width = layout(AnnotatedString(c.text), style).minIntrinsicWidth; width < full; width += 3) {
            const TextLayoutResult wrapped = layout(AnnotatedString(c.text), style, width);
            for (std::size_t i = 1; i < wrapped.lines.size(); ++i) {
                const std::size_t start = wrapped.lines[i].start;
                const bool afterSpace = start > 0 && units[start - 1] == u' ';
                if (c.onlyAtSpaces)
                    EXPECT_TRUE(afterSpace) << "line " << i << " at " << width << " px starts at " << start;
                splitInside = splitInside || !afterSpace;
                EXPECT_LE(wrapped.lines[i].width, width);
            }
        }
        EXPECT_EQ(splitInside, !c.onlyAtSpaces);
    }
    // A Korean word wider than the line still breaks between its letters, within the line.
    const int syllables = layout("라이브러", style).lines[0].width;
    const TextLayoutResult split = layout("라이브러리에", style, syllables);
    ASSERT_EQ(split.lines.size(), 2u);
    EXPECT_EQ(split.lines[1].start, 4u);
}

TEST_F(TextLayoutTest, LineHeightSpacesLinesAndSharesTheExtraByAscentAndDescent) {
    const TextLayoutResult result = layout("A\nB\nC", {"font:base", 24.0f, 30.0f});
    ASSERT_EQ(result.lines.size(), 3u);
    const FontMetrics metrics = fonts_.find("font:base")->metrics(24);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result.lines[i].top, static_cast<int>(30 * i));
        EXPECT_EQ(result.lines[i].bottom - result.lines[i].top, 30);
        EXPECT_EQ(result.lines[i].baseline - result.lines[i].top,
                  metrics.ascent + static_cast<int>(std::floor((30.0 - metrics.ascent - metrics.descent) *
                                                                   metrics.ascent / (metrics.ascent + metrics.descent) +
                                                               0.5)));
    }
    EXPECT_EQ(result.height, 90);
}

// The lowest inked row of "H" (which has no descender) in a buffer.
int lowestInkRow(const RgbaBuffer& buffer, int fromX, int toX) {
    int lowest = -1;
    for (int y = 0; y < buffer.height; ++y) {
        for (int x = fromX; x < toX; ++x) {
            if (buffer.rgba[static_cast<std::size_t>((y * buffer.width + x) * 4 + 3)] != 0) {
                lowest = y;
            }
        }
    }
    return lowest;
}

TEST_F(TextLayoutTest, FirstBaselinesOfTwoStylesAlignInARow) {
    // A row aligned by first baseline: each text placed so that its baseline meets the row's.
    // Sizes are whole multiples of the fonts' pixel grids (16 and 8), where their pixels are exact.
    const TextLayoutResult title = layout("H", {"font:base", 32.0f, 40.0f});
    const TextLayoutResult caption = layout("H", {"font:other", 16.0f, 20.0f});
    const int rowBaseline = std::max(title.firstBaseline(), caption.firstBaseline());
    RgbaBuffer row(title.width + caption.width + 4, 60);
    TextRasterizer raster;
    raster.draw(title, row, 0, rowBaseline - title.firstBaseline(), {0, 0, 0, 255});
    raster.draw(caption, row, title.width + 4, rowBaseline - caption.firstBaseline(), {0, 0, 0, 255});
    const int titleInk = lowestInkRow(row, 0, title.width);
    const int captionInk = lowestInkRow(row, title.width + 4, row.width);
    ASSERT_GE(titleInk, 0);
    // Both sit on the row's baseline: the lowest ink row touches it (the two fonts put their grids a
    // half design pixel apart, so they may differ by one row).
    EXPECT_LE(std::abs(titleInk - (rowBaseline - 1)), 1);
    EXPECT_LE(std::abs(captionInk - (rowBaseline - 1)), 1);
    EXPECT_EQ(rowBaseline - title.firstBaseline() + title.lines[0].baseline,
              rowBaseline - caption.firstBaseline() + caption.lines[0].baseline);
}

TEST_F(TextLayoutTest, RightToLeftRunsArePlacedInVisualOrder) {
    const std::string text = "ab \u05D0\u05D1\u05D2";  // Latin, then Hebrew (Unifont)
    const TextLayoutResult result = layout(text);
    std::map<std::size_t, int> xOf;
    for (const PositionedGlyph& glyph : result.glyphs) {
        xOf[glyph.cluster] = glyph.x;
    }
    EXPECT_LT(xOf[0], xOf[1]);
    EXPECT_GT(xOf[3], xOf[4]);  // alef right of bet
    EXPECT_GT(xOf[4], xOf[5]);
    EXPECT_GT(xOf[5], xOf[2]);  // the Hebrew run after the Latin one
}

TEST_F(TextLayoutTest, MeasuredLayoutsAreCached) {
    TextMeasurer measurer(fonts_, 2);
    const TextLayoutInput input{.text = "cached", .style = {"font:base", 16.0f, {}}, .maxWidth = 200};
    const auto first = measurer.measure(input);
    EXPECT_EQ(measurer.measure(input), first);
    EXPECT_EQ(measurer.layoutsMade(), 1u);
    TextLayoutInput narrower = input;
    narrower.maxWidth = 20;
    EXPECT_NE(measurer.measure(narrower), first);
    TextLayoutInput spanned = input;
    spanned.text.spans.push_back({{.fontSize = 20.0f}, 0, 2});
    measurer.measure(spanned);
    EXPECT_EQ(measurer.layoutsMade(), 3u);
    measurer.measure(input);  // pushed out by the two after it
    EXPECT_EQ(measurer.layoutsMade(), 4u);
}

// A font under a key no layout asked for yet cannot change an earlier layout, so the caches stay; one under a key a
// layout looked up while missing, or one that replaces a face, makes every earlier layout and bitmap stale.
TEST_F(TextLayoutTest, OnlyAFontThatCouldChangeAnEarlierLayoutMakesTheCachesStale) {
    TextMeasurer measurer(fonts_, 8);
    const TextLayoutInput base{.text = "cached", .style = {"font:base", 16.0f, {}}, .maxWidth = 200};
    const TextLayoutInput late{.text = "cached", .style = {"font:late", 16.0f, {}}, .maxWidth = 200};
    const auto first = measurer.measure(base);
    const auto missing = measurer.measure(late);
    const auto generation = fonts_.generation();

    fonts_.add("font:unasked", readFile(ORV_TEST_FONT_OTHER));
    EXPECT_EQ(fonts_.generation(), generation);
    EXPECT_EQ(measurer.measure(base), first);
    EXPECT_EQ(measurer.measure(late), missing);
    EXPECT_EQ(measurer.layoutsMade(), 2u);

    struct Case {
        const char* what;
        const char* key;
    };
    for (const Case& c : {Case{"a key looked up while missing", "font:late"}, Case{"a replaced face", "font:base"}}) {
        SCOPED_TRACE(c.what);
        const auto before = fonts_.generation();
        const auto made = measurer.layoutsMade();
        fonts_.add(c.key, readFile(ORV_TEST_FONT_OTHER));
        EXPECT_NE(fonts_.generation(), before);
        measurer.measure(base);
        EXPECT_EQ(measurer.layoutsMade(), made + 1);
    }
    // Laid out again in the font that came, not the fallback's result kept from before.
    EXPECT_NE(measurer.measure(late)->glyphs.front().font, missing->glyphs.front().font);
}

TEST_F(TextLayoutTest, RasterizingGivesCrispCoverageAndBlendsOntoRgba) {
    const TextLayoutResult result = layout("Ag");
    TextRasterizer raster;
    const CoverageMask mask = raster.mask(result);
    EXPECT_EQ(mask.width, result.width);
    EXPECT_EQ(mask.height, result.height);
    std::size_t inked = 0;
    for (std::uint8_t value : mask.coverage) {
        EXPECT_TRUE(value == 0 || value == 255);
        inked += value == 255;
    }
    EXPECT_GT(inked, 20u);
    RgbaBuffer buffer(result.width, result.height);
    raster.draw(result, buffer, 0, 0, {255, 0, 0, 255});
    for (std::size_t i = 0; i < mask.coverage.size(); ++i) {
        EXPECT_EQ(buffer.rgba[i * 4 + 3], mask.coverage[i]);
        if (mask.coverage[i] != 0) {
            EXPECT_EQ(buffer.rgba[i * 4], 255);
        }
    }
    EXPECT_EQ(raster.cachedGlyphs(), 2u);
    RgbaBuffer offset(4, 4);
    raster.draw(result, offset, -3, -5, {0, 0, 0, 255});  // mostly outside: clipped, no fault
}

// Whether every inked pixel of the layout, drawn with room around it, lies inside the layout's box.
bool inkStaysInTheBox(const TextLayoutResult& result) {
    constexpr int PAD = 24;
    RgbaBuffer buffer(result.width + 2 * PAD, result.height + 2 * PAD);
    TextRasterizer().draw(result, buffer, PAD, PAD, {0, 0, 0, 255});
    for (int y = 0; y < buffer.height; ++y) {
        for (int x = 0; x < buffer.width; ++x) {
            const bool inside = y >= PAD && y < PAD + result.height;
            if (!inside && buffer.rgba[static_cast<std::size_t>((y * buffer.width + x) * 4 + 3)] != 0) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(TextLayoutTest, AFixedLineHeightTooShortForTheInkMovesTheBaselineOrGrowsTheLine) {
    // The base font's ascent and descent are taller than its letters, and a short fixed line shares the difference
    // out by them, which cuts the letters. Lines in one font keep one height and baseline whatever letters they hold.
    const struct {
        float size;
        float lineHeight;
        bool grows;
    } cases[] = {
        {32.0f, 26.0f, true},   // the letters are taller than the line: it grows to them
        {16.0f, 22.0f, false},  // a line tall enough is as before
        {14.0f, 18.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        int lineBox = -1;
        int baseline = -1;
        for (const char* text : {"H", "Hg", "x\nH\ng"}) {
            const TextLayoutResult result = layout(text, {"font:base", c.size, c.lineHeight});
            EXPECT_TRUE(inkStaysInTheBox(result)) << text;
            for (const LineInfo& line : result.lines) {
                lineBox = lineBox < 0 ? line.bottom - line.top : lineBox;
                baseline = baseline < 0 ? line.baseline - line.top : baseline;
                EXPECT_EQ(line.bottom - line.top, lineBox) << text;
                EXPECT_EQ(line.baseline - line.top, baseline) << text;
            }
            for (const PositionedGlyph& glyph : result.glyphs) {
                EXPECT_TRUE(std::any_of(result.lines.begin(), result.lines.end(),
                                        [&](const LineInfo& line) { return line.baseline == glyph.y; }));
            }
        }
        EXPECT_EQ(lineBox > static_cast<int>(c.lineHeight), c.grows);
        if (!c.grows) {
            const FontMetrics metrics = fonts_.find("font:base")->metrics(wholePixelSize(c.size));
            EXPECT_EQ(
                baseline,
                metrics.ascent + static_cast<int>(std::floor((c.lineHeight - metrics.ascent - metrics.descent) *
                                                                 metrics.ascent / (metrics.ascent + metrics.descent) +
                                                             0.5)));
        }
    }
}

TEST_F(TextLayoutTest, AFontsOptionsSkipItsMisdrawnCharactersAndWidenItsStems) {
    FontCollection fonts;
    fonts.setOptions("font:base", {{U'c'}, 0});
    fonts.setOptions("font:unifont", {{}, 1});
    fonts.add("font:base", readFile(ORV_TEST_FONT_BASE));
    fonts.add("font:unifont", readFile(ORV_TEST_FONT_LAST));
    fonts.setFallbacks({"font:base", "font:unifont"});
    const TextLayoutResult result =
        layoutText(fonts, {.text = AnnotatedString{"acl"}, .style = {"font:base", 16.0f, {}}});
    ASSERT_EQ(result.glyphs.size(), 3u);
    EXPECT_EQ(result.glyphs[0].font->key(), "font:base");
    EXPECT_EQ(result.glyphs[1].font->key(), "font:unifont");  // the next font of the chain draws it

    // Unifont draws "l" with a one-pixel stem; widened, no row has a run of one pixel.
    const TextLayoutResult plain = layout("l", {"font:unifont", 16.0f, {}});
    const TextLayoutResult widened =
        layoutText(fonts, {.text = AnnotatedString{"l"}, .style = {"font:unifont", 16.0f, {}}});
    auto shortestRun = [](const TextLayoutResult& layout) {
        const CoverageMask mask = TextRasterizer().mask(layout);
        int shortest = INT_MAX;
        for (int y = 0; y < mask.height; ++y) {
            for (int x = 0, run = 0; x <= mask.width; ++x) {
                if (x < mask.width && mask.coverage[static_cast<std::size_t>(y * mask.width + x)] != 0) {
                    ++run;
                } else if (run > 0) {
                    shortest = std::min(shortest, run);
                    run = 0;
                }
            }
        }
        return shortest;
    };
    EXPECT_EQ(shortestRun(plain), 1);
    EXPECT_EQ(shortestRun(widened), 2);
    EXPECT_EQ(widened.width, plain.width);  // advances are the font's own
}

// Text of a fixed line height in a pixel font drawn larger than asked (below its grid) keeps each line at the style's
// height, and its wrapped lines stand apart by what that height grows by at the drawn size, so they do not touch.
TEST_F(TextLayoutTest, LinesOfAPixelFontDrawnLargerThanAskedStandApartByTheirGrowth) {
    const struct {
        float size;
        float lineHeight;
        int gap;
    } cases[] = {
        {12.0f, 16.0f, 5},  // drawn at 16: 16 * 16 / 12 is 21.3, 5 more than 16
        {14.0f, 18.0f, 3},  // 18 * 16 / 14 is 20.6
        {16.0f, 22.0f, 0},  // drawn as asked: the lines follow one another
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const TextLayoutResult result = layout("H\nH\nH", {"font:base", c.size, c.lineHeight});
        ASSERT_EQ(result.lines.size(), 3u);
        for (std::size_t i = 0; i < result.lines.size(); ++i) {
            EXPECT_EQ(result.lines[i].bottom - result.lines[i].top, static_cast<int>(c.lineHeight));
            if (i > 0)
                EXPECT_EQ(result.lines[i].top - result.lines[i - 1].bottom, c.gap);
        }
        EXPECT_EQ(result.height, result.lines.back().bottom);
    }
}

// A pixel font's grid is read from its outlines; it is never drawn smaller than its grid, and at a whole multiple k of
// it each glyph is its design (as drawn at the grid's size) with every design pixel a k x k square.
TEST_F(TextLayoutTest, PixelFontsAtWholeMultiplesOfTheirGridAreTheirDesignScaled) {
    const struct {
        const char* key;
        int grid;
    } cases[] = {{"font:base", 16}, {"font:unifont", 16}, {"font:other", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const FontFace& face = *fonts_.find(c.key);
        EXPECT_EQ(face.pixelGrid(), c.grid);
        EXPECT_EQ(face.drawnSize(c.grid - 3), c.grid);
        EXPECT_EQ(face.drawnSize(c.grid + 3), c.grid + 3);
        const TextLayoutResult glyphs = layout("Hgあ機", {c.key, static_cast<float>(c.grid), {}});
        for (const PositionedGlyph& glyph : glyphs.glyphs) {
            if (glyph.font != &face)
                continue;
            const GlyphPixels design = face.gridGlyph(glyph.glyphId, c.grid);
            ASSERT_GT(design.width, 0);
            for (const int k : {2, 3}) {
                const GlyphPixels scaled = face.gridGlyph(glyph.glyphId, k * c.grid);
                ASSERT_EQ(scaled.width, k * design.width) << glyph.glyphId;
                ASSERT_EQ(scaled.height, k * design.height) << glyph.glyphId;
                EXPECT_LE(std::abs(scaled.left - k * design.left), k / 2) << glyph.glyphId;
                EXPECT_LE(std::abs(scaled.top - k * design.top), k / 2) << glyph.glyphId;
                for (int y = 0; y < scaled.height; ++y)
                    for (int x = 0; x < scaled.width; ++x)
                        ASSERT_EQ(scaled.ink[static_cast<std::size_t>(y * scaled.width + x)],
                                  design.ink[static_cast<std::size_t>(y / k * design.width + x / k)])
                            << glyph.glyphId << " at " << x << "," << y << " times " << k;
            }
        }
    }
}

TEST_F(TextLayoutTest, FontsThatAreNotFontsAreRefused) {
    EXPECT_THROW(fonts_.add("font:bad", std::vector<std::uint8_t>{1, 2, 3, 4}), FontLoadError);
    EXPECT_THROW(fonts_.add("font:empty", {}), FontLoadError);
    EXPECT_EQ(fonts_.find("font:bad"), nullptr);
}

}  // namespace
}  // namespace orv::ui::text
