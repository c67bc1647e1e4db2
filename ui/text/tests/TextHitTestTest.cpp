// Grapheme and word boundaries, caret positions and hit testing, on real fonts.
#include "ui/text/FontCollection.hpp"
#include "ui/text/TextBoundaries.hpp"
#include "ui/text/TextHitTest.hpp"
#include "ui/text/TextLayout.hpp"

#include "platform/files/PosixFileSystem.hpp"
#include "platform/text/Utf16.hpp"

#include <gtest/gtest.h>

namespace orv::ui::text {
namespace {

using platform::text::toUtf16;

TEST(TextBoundariesTest, GraphemesKeepCombiningMarksAndFlagsWhole) {
    struct Case {
        const char* text;
        std::size_t offset;
        std::size_t previous;
        std::size_t next;
        std::size_t atOrBefore;
    };
    const Case cases[] = {
        {"e\u0301x", 2, 0, 3, 2},                // e + combining acute is one character of two units
        {"e\u0301x", 1, 0, 2, 0},                // inside it
        {"a\U0001F1EF\U0001F1F5b", 5, 1, 6, 5},  // a flag: two regional indicators, four units
        {"a\U0001F1EF\U0001F1F5b", 3, 1, 5, 1},
        {"a\U0001F1EF\U0001F1F5b", 1, 0, 5, 1},
        {"", 0, 0, 0, 0},
        {"ab", 9, 1, 2, 2},  // past the end counts as the end
    };
    for (const Case& c : cases) {
        const std::u16string text = toUtf16(c.text);
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.offset));
        EXPECT_EQ(previousGraphemeBoundary(text, c.offset), c.previous);
        EXPECT_EQ(nextGraphemeBoundary(text, c.offset), c.next);
        EXPECT_EQ(graphemeBoundaryAtOrBefore(text, c.offset), c.atOrBefore);
    }
}

TEST(TextBoundariesTest, WordsSkipTheSpacesAndPunctuationBetweenThem) {
    const std::u16string text = toUtf16("mega man, 2");
    EXPECT_EQ(previousWordStart(text, 8), 5u);
    EXPECT_EQ(previousWordStart(text, 5), 0u);
    EXPECT_EQ(previousWordStart(text, 6), 5u);
    EXPECT_EQ(previousWordStart(text, 11), 10u);
    EXPECT_EQ(previousWordStart(text, 10), 5u);
    EXPECT_EQ(previousWordStart(text, 0), 0u);
    EXPECT_EQ(nextWordEnd(text, 0), 4u);
    EXPECT_EQ(nextWordEnd(text, 4), 8u);
    EXPECT_EQ(nextWordEnd(text, 8), 11u);
    EXPECT_EQ(nextWordEnd(text, 11), 11u);
    EXPECT_EQ(segmentAt(text, 6), (std::pair<std::size_t, std::size_t>{5, 8}));
    EXPECT_EQ(segmentAt(text, 4), (std::pair<std::size_t, std::size_t>{4, 5}));
    EXPECT_EQ(segmentAt(text, 11), (std::pair<std::size_t, std::size_t>{10, 11}));
    EXPECT_EQ(segmentAt(u"", 0), (std::pair<std::size_t, std::size_t>{0, 0}));
}

class TextHitTestTest : public ::testing::Test {
  protected:
    TextHitTestTest() {
        fonts_.add("font:base", platform::files::PosixFileSystem().read(ORV_TEST_FONT_BASE, 64u << 20));
        fonts_.add("font:unifont", platform::files::PosixFileSystem().read(ORV_TEST_FONT_LAST, 64u << 20));
        fonts_.setFallbacks({"font:base", "font:unifont"});
    }
    TextLayoutResult layout(const std::string& text) {
        return layoutText(fonts_, {.text = AnnotatedString(text), .style = {"font:base", 16.0f, {}}});
    }
    FontCollection fonts_;
};

TEST_F(TextHitTestTest, CaretsStepThroughTheCharactersAndEndAfterTrailingSpaces) {
    const TextLayoutResult abc = layout("ab  ");
    int previous = -1;
    for (std::size_t offset = 0; offset <= 4; ++offset) {
        int x = caretX(abc, offset);
        EXPECT_GT(x, previous) << "offset " << offset;
        previous = x;
    }
    EXPECT_EQ(caretX(abc, 0), 0);
    EXPECT_EQ(caretX(layout(""), 0), 0);
}

TEST_F(TextHitTestTest, APointGoesToTheNearestCharacterBoundary) {
    const std::string text = "abc";
    const TextLayoutResult result = layout(text);
    const std::u16string units = toUtf16(text);
    const int b = caretX(result, 1), c = caretX(result, 2), end = caretX(result, 3);
    const int middle = result.lines[0].top + 2;
    EXPECT_EQ(offsetForPosition(result, units, c, middle), 2u);
    EXPECT_EQ(offsetForPosition(result, units, c + 1, middle), 2u);
    EXPECT_EQ(offsetForPosition(result, units, (b + c) / 2 - 1, middle), 1u);
    EXPECT_EQ(offsetForPosition(result, units, -20, middle), 0u);
    EXPECT_EQ(offsetForPosition(result, units, end + 40, -30), 3u);
    EXPECT_EQ(offsetForPosition(result, units, end + 40, 500), 3u);

    // Inside a character of several units the point never lands between them.
    const std::string accented = "e\u0301e\u0301";
    const TextLayoutResult marks = layout(accented);
    const std::u16string markUnits = toUtf16(accented);
    for (int x = 0; x < caretX(marks, 4) + 4; ++x) {
        std::size_t at = offsetForPosition(marks, markUnits, x, middle);
        EXPECT_TRUE(at == 0 || at == 2 || at == 4) << "x " << x << " gave " << at;
    }
}

}  // namespace
}  // namespace orv::ui::text
