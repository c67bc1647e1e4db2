/*
 * Checks the UTF-8 decoder, encoder, validator and repair function against each other and against
 * fixed bytes. The main table gives the expected code points of each text; the others cover piece
 * lengths and the borders between encoded lengths. The last test encodes and decodes every scalar
 * value.
 */
#include "platform/text/Utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::platform::text {
namespace {

std::vector<char32_t> codePointsOf(std::string_view text) {
    std::vector<char32_t> out;
    forEachCodePoint(text, [&out](char32_t codePoint) { out.push_back(codePoint); });
    return out;
}

constexpr char32_t FFFD = REPLACEMENT_CHARACTER;

TEST(Utf8, DecodesWellFormedAndReplacesEachIllFormedPieceOnce) {
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<char32_t> codePoints;
        bool valid;
    };
    // One U+FFFD stands for the longest start of a sequence that could still have become valid. F0
    // 9F 8E is such a start, so it gives one. ED may only be followed by 80..9F, so in ED A0 80
    // each byte is a piece of its own and gives three; E0 80 and F4 90 break in the same way.
    const std::vector<Case> cases = {
        {"empty", "", {}, true},
        {"ascii", "aZ~", {U'a', U'Z', U'~'}, true},
        {"two three four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", {0xE9, 0x20AC, 0x1F3B5}, true},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}, true},
        {"real U+FFFD", "\xEF\xBF\xBD", {FFFD}, true},
        {"lone trail byte",
         "a\x80"
         "b",
         {U'a', FFFD, U'b'},
         false},
        {"two lone trail bytes", "\x80\xBF", {FFFD, FFFD}, false},
        {"truncated three-byte form at end", "\xE2\x82", {FFFD}, false},
        {"truncated four-byte form then ascii",
         "\xF0\x9F\x8E"
         "a",
         {FFFD, U'a'},
         false},
        {"overlong slash", "\xC0\xAF", {FFFD, FFFD}, false},
        {"overlong three-byte", "\xE0\x80\xAF", {FFFD, FFFD, FFFD}, false},
        {"encoded surrogate", "\xED\xA0\x80", {FFFD, FFFD, FFFD}, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {FFFD, FFFD, FFFD, FFFD}, false},
        {"lead byte F5",
         "\xF5"
         "a",
         {FFFD, U'a'},
         false},
        {"lead byte FF", "\xFF", {FFFD}, false},
        {"lead then lead", "\xE2\xE2\x82\xAC", {FFFD, 0x20AC}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codePointsOf(c.bytes), c.codePoints);
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
        // The expected repair is built from the code point column, so each row also checks that
        // toValidUtf8 writes one U+FFFD per piece.
        std::string reencoded;
        for (char32_t codePoint : c.codePoints) {
            appendCodePoint(reencoded, codePoint);
        }
        EXPECT_EQ(toValidUtf8(c.bytes), reencoded);
        EXPECT_TRUE(isValidUtf8(toValidUtf8(c.bytes)));
    }
}

TEST(Utf8, DecodeReportsTheLengthOfEachPiece) {
    // Pieces start at bytes 0, 1, 3 and 5, each start being the last one plus its length. E2 82
    // lacks its third byte, so at 3 the decoder takes two bytes and leaves F0 to the next piece.
    const std::string text = "a\xC3\xA9\xE2\x82\xF0\x9F\x8E\xB5";
    EXPECT_EQ(decodeCodePoint(text, 0), (DecodedCodePoint{U'a', 1}));
    EXPECT_EQ(decodeCodePoint(text, 1), (DecodedCodePoint{0xE9, 2}));
    EXPECT_EQ(decodeCodePoint(text, 3), (DecodedCodePoint{FFFD, 2}));
    EXPECT_EQ(decodeCodePoint(text, 5), (DecodedCodePoint{0x1F3B5, 4}));
    // Starting inside a code point gives one replacement for the stray trail byte.
    EXPECT_EQ(decodeCodePoint(text, 2), (DecodedCodePoint{FFFD, 1}));
}

TEST(Utf8, AppendEncodesEveryScalarValueAndReplacesTheRest) {
    struct Case {
        char32_t codePoint;
        std::string bytes;
    };
    // The values sit on both sides of each length border: 7F takes one byte and 80 two, 7FF two
    // and 800 three, FFFF three and 10000 four. The zero byte is built by count because a "\0"
    // literal would convert to an empty string.
    const std::vector<Case> cases = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        // Starting with a character already there shows that the bytes are appended and the old
        // content is kept.
        std::string out = "x";
        appendCodePoint(out, c.codePoint);
        EXPECT_EQ(out, "x" + c.bytes);
    }
}

TEST(Utf8, EveryScalarValueRoundTrips) {
    for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        // Surrogates are left out because appendCodePoint writes U+FFFD for them, so they would
        // not come back as themselves.
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            continue;
        }
        std::string encoded;
        appendCodePoint(encoded, codePoint);
        const DecodedCodePoint decoded = decodeCodePoint(encoded, 0);
        // ASSERT ends the test at the first mismatch; with over a million values, a broken encoder
        // would otherwise flood the log.
        ASSERT_EQ(decoded.codePoint, codePoint);
        ASSERT_EQ(decoded.length, encoded.size());
    }
}

}  // namespace
}  // namespace orv::platform::text
