/*
 * Checks the conversions between UTF-8 and UTF-16 and the ordering that compares UTF-8 texts as if
 * they were UTF-16. Fixed tables cover the known edges: surrogate pairs, unpaired surrogates and
 * ill-formed bytes. A random test then uses toUtf16 as the reference for compareUtf16 and
 * utf16Length, so the conversion table has to hold for its answers to mean anything. The last test
 * uses Utf16Less in a real sort.
 */
#include "platform/text/Utf16.hpp"

#include "platform/text/Utf8.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace orv::platform::text {
namespace {

// Reduces a comparison result to -1, 0 or 1, since compareUtf16 and u16string::compare promise
// only a sign and may return different magnitudes.
int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(Utf16, ConvertsAndCounts) {
    struct Case {
        std::string name;
        std::string utf8;
        std::u16string utf16;
    };
    // Literals are split before 'e' and 'b' because a hex escape takes in every hex digit that
    // follows: "\x82b" would be one escape. In the last case 80 and E2 82 are one piece each, so
    // the text takes four units.
    const std::vector<Case> cases = {
        {"empty", "", u""},
        {"ascii", "Mega", u"Mega"},
        {"bmp",
         "\xE3\x83\xAB"
         "e"
         "\xC3\xA9",
         u"\u30EBe\u00E9"},
        {"supplementary is two units", "\xF0\x9F\x8E\xB5!", u"\U0001F3B5!"},
        {"U+E000 and U+FFFF", "\xEE\x80\x80\xEF\xBF\xBF", u"\uE000\uFFFF"},
        {"ill-formed pieces are one unit each",
         "a\x80\xE2\x82"
         "b",
         u"a\uFFFD\uFFFDb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toUtf16(c.utf8), c.utf16);
        EXPECT_EQ(utf16Length(c.utf8), c.utf16.size());
        // Compared with the repaired text, not the input: an ill-formed byte has become U+FFFD and
        // cannot come back.
        EXPECT_EQ(fromUtf16(c.utf16), toValidUtf8(c.utf8));
    }
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
    // D800 is followed by 'b' and not by a trail surrogate, DC00 has no lead before it, and DBFF
    // ends the text. DC00 then DBFF is the wrong order for a pair, so they give two replacements.
    const std::u16string units = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00), char16_t(0xDBFF)};
    EXPECT_EQ(fromUtf16(units),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf16, OrdersByCodeUnitsNotCodePoints) {
    struct Case {
        std::string name;
        std::string left;
        std::string right;
        int expected;
    };
    const std::string u10000 = "\xF0\x90\x80\x80";
    const std::string uE000 = "\xEE\x80\x80";
    const std::string uFFFF = "\xEF\xBF\xBF";
    const std::string uD7FF = "\xED\x9F\xBF";
    const std::string u10FFFF = "\xF4\x8F\xBF\xBF";
    // U+10000 is D800 DC00 in UTF-16, so it sorts before U+E000 although its first byte F0 is
    // above EE. The cut-off E2 82 reads as U+FFFD and so sorts after U+20AC, even though its bytes
    // are a prefix. A lone 80 compares equal to a real U+FFFD, so an ordered set using Utf16Less
    // would treat these two different byte strings as one key.
    const std::vector<Case> cases = {
        {"equal", "abc", "abc", 0},
        {"both empty", "", "", 0},
        {"prefix first", "ab", "abc", -1},
        {"empty first", "", "a", -1},
        {"ascii", "b", "a", 1},
        {"U+10000 before U+E000", u10000, uE000, -1},
        {"U+E000 after U+10000", uE000, u10000, 1},
        {"U+10FFFF before U+FFFF", u10FFFF, uFFFF, -1},
        {"U+D7FF before U+10000", uD7FF, u10000, -1},
        {"supplementary among themselves", u10000, u10FFFF, -1},
        {"after a shared prefix", "x" + u10000 + "z", "x" + uE000 + "a", -1},
        {"shared lead byte", "\xEF\xBF\xBD", "\xEF\xBF\xBF", -1},
        {"truncated piece against its completion", "\xE2\x82", "\xE2\x82\xAC", 1},
        {"ill-formed equals real U+FFFD", "\x80", "\xEF\xBF\xBD", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sign(compareUtf16(c.left, c.right)), c.expected);
        // Swapping the arguments must flip the sign, which a strict weak order for sorting depends
        // on.
        EXPECT_EQ(sign(compareUtf16(c.right, c.left)), -c.expected);
        EXPECT_EQ(Utf16Less{}(c.left, c.right), c.expected < 0);
    }
}

// Random byte strings over an alphabet that makes shared prefixes, every UTF-8 length and ill-formed pieces
// likely; every answer must agree with converting to UTF-16 first.
TEST(Utf16, AgreesWithConvertingFirstOnRandomText) {
    // Joined pieces can form new sequences: E2 82 followed by 80 becomes the well-formed U+2080,
    // so a piece's neighbours decide how it decodes.
    const std::vector<std::string> pieces = {"a",
                                             "b",
                                             "\xC3\xA9",
                                             "\xE2\x82\xAC",
                                             "\xEE\x80\x80",
                                             "\xEF\xBF\xBD",
                                             "\xF0\x90\x80\x80",
                                             "\xF4\x8F\xBF\xBF",
                                             "\x80",
                                             "\xE2",
                                             "\xE2\x82",
                                             "\xF0\x9F",
                                             "\xFF",
                                             "\xED\xA0\x80"};
    // The fixed seed keeps the texts the same from run to run with the same standard library, so a
    // reported round can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(0, 6);
    const auto makeText = [&] {
        std::string text;
        for (int i = count(random); i > 0; --i) {
            text += pieces[pick(random)];
        }
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string left = makeText();
        // Every third round makes the left text a byte prefix of the right one, to reach the case
        // where one text runs out first.
        std::string right = round % 3 == 0 ? left + makeText() : makeText();
        if (round % 5 == 0) {
            // The cut is at half the bytes and may fall inside a code point, so the two texts can
            // share a lead byte and then differ in the middle of a sequence.
            left = right.substr(0, right.size() / 2) + makeText();
        }
        const std::u16string left16 = toUtf16(left);
        const std::u16string right16 = toUtf16(right);
        ASSERT_EQ(sign(compareUtf16(left, right)), sign(left16.compare(right16))) << round;
        ASSERT_EQ(utf16Length(left), left16.size());
        ASSERT_EQ(fromUtf16(left16), toValidUtf8(left));
    }
}

TEST(Utf16, SortsAListTheWayUtf16Does) {
    std::vector<std::string> titles = {"\xEF\xBC\xA1", "Z", "\xF0\x9F\x8E\xB5", "a", "\xE3\x81\x82"};
    std::sort(titles.begin(), titles.end(), Utf16Less{});
    // The note U+1F3B5 starts with the unit D83C and so comes before the fullwidth A, U+FF21; byte
    // order would swap the two, as F0 is above EF.
    const std::vector<std::string> expected = {"Z", "a", "\xE3\x81\x82", "\xF0\x9F\x8E\xB5", "\xEF\xBC\xA1"};
    EXPECT_EQ(titles, expected);
}

}  // namespace
}  // namespace orv::platform::text
