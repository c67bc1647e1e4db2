/*
 * Pins down which code points count as white space and how trim() and isBlank() use that set on
 * UTF-8 text. A table covers mixed and ill-formed text, a scan of the whole code point range fixes
 * the set itself, and a last loop feeds each member of the set back through trimming.
 */
#include "platform/text/Trim.hpp"

#include "platform/text/Utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::platform::text {
namespace {

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        std::string name;
        std::string text;
        std::string trimmed;
    };
    const std::string nbsp = "\xC2\xA0";
    const std::string ideographicSpace = "\xE3\x80\x80";
    const std::string zeroWidthSpace = "\xE2\x80\x8B";
    const std::string nextLine = "\xC2\x85";
    // Bytes that only begin like a space must stay: E3 80 is the start of U+3000 (E3 80 80), and
    // E2 80 starts several other spaces. In the last case only the ASCII space after E2 80 goes.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"nothing to trim", "Mega Drive", "Mega Drive"},
        {"ascii spaces and controls", " \t\r\n\v\fsong\x1C\x1D\x1E\x1F ", "song"},
        {"inner space kept", "  a  b  ", "a  b"},
        {"ideographic space", ideographicSpace + "\xE6\x9B\xB2" + ideographicSpace, "\xE6\x9B\xB2"},
        {"no-break space", nbsp + "x" + nbsp, "x"},
        {"line and paragraph separators", "\xE2\x80\xA8y\xE2\x80\xA9", "y"},
        {"narrow no-break and math space", "\xE2\x80\xAFz\xE2\x81\x9F", "z"},
        {"zero-width space is no white space", zeroWidthSpace + "w" + zeroWidthSpace,
         zeroWidthSpace + "w" + zeroWidthSpace},
        {"next line is no white space", nextLine + "v", nextLine + "v"},
        {"NUL is no white space", std::string("\0a\0", 3), std::string("\0a\0", 3)},
        {"only white space", " " + nbsp + ideographicSpace + "\t", ""},
        {"ill-formed bytes stay", " \x80 ", "\x80"},
        {"cut-off lead byte stays", "a\xE3\x80", "a\xE3\x80"},
        {"ill-formed next to trailing space", "\xE2\x80 ", "\xE2\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trim(c.text), c.trimmed);
        // A text is blank exactly when trimming leaves nothing, so the empty text is blank too.
        EXPECT_EQ(isBlank(c.text), c.trimmed.empty());
    }
}

TEST(Trim, WhiteSpaceSetIsExactlyTheListedOne) {
    std::vector<char32_t> found;
    for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        if (isWhitespace(codePoint)) {
            found.push_back(codePoint);
        }
    }
    // Kept in ascending order, because the scan collects in that order and vectors compare element
    // by element. A change to the set needs the same change here.
    std::vector<char32_t> expected = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0xA0, 0x1680};
    for (char32_t codePoint = 0x2000; codePoint <= 0x200A; ++codePoint) {
        expected.push_back(codePoint);
    }
    expected.insert(expected.end(), {0x2028, 0x2029, 0x202F, 0x205F, 0x3000});
    EXPECT_EQ(found, expected);
}

TEST(Trim, EveryWhiteSpaceCodePointIsTrimmedFromEitherEnd) {
    // U+3000 is the highest white space in the list above, so the loop can stop there; a higher
    // addition would need a higher bound.
    for (char32_t codePoint = 0; codePoint <= 0x3000; ++codePoint) {
        if (!isWhitespace(codePoint)) {
            continue;
        }
        std::string space;
        appendCodePoint(space, codePoint);
        SCOPED_TRACE(static_cast<unsigned>(codePoint));
        // One space in front and two behind, so trimming must repeat at the end and cope with
        // spaces of one, two and three bytes.
        EXPECT_EQ(trim(space + "x" + space + space), "x");
        EXPECT_TRUE(isBlank(space));
    }
}

}  // namespace
}  // namespace orv::platform::text
