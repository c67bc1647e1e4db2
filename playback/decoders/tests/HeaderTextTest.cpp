/*
 * Checks how raw header bytes become text that can be shown: the choice of encoding, the trimming,
 * the placeholders that count as no text, and the fallback for blank error buffers. Each table row
 * is one input with its expected result, and the row's name is printed when it fails.
 */
#include "playback/decoders/HeaderText.hpp"

#include <gtest/gtest.h>

#include <array>

namespace orv::playback::decoders {
namespace {

std::optional<std::string> decode(std::string_view raw) {
    return decodeHeaderText(std::span(raw.data(), raw.size()));
}

TEST(HeaderTextTest, DecodesUtf8ThenShiftJisThenLatin1AndDropsPlaceholders) {
    struct Case {
        const char* name;
        std::string raw;
        std::optional<std::string> expected;
    };
    // The encodings are tried in order, and the first that fits the whole text wins. In the
    // Latin-1 row each byte becomes its own character, so 0x80 turns into C2 80 and 0xFF into C3
    // BF.
    const std::vector<Case> cases = {
        {"empty", "", std::nullopt},
        {"blank", " \t ", std::nullopt},
        {"placeholder <?> with spaces", "  <?>  ", std::nullopt},
        {"placeholder ?", "?", std::nullopt},
        {"trimmed title", "  Green Hill \n", "Green Hill"},
        {"UTF-8 kept", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        // "ドラゴン" in Shift-JIS: not well-formed UTF-8.
        {"Shift-JIS", "\x83\x68\x83\x89\x83\x53\x83\x93", "\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xB4\xE3\x83\xB3"},
        // 0x80 is neither UTF-8 nor Shift-JIS: one character per byte.
        {"Latin-1", "A\x80\xFF", "A\xC2\x80\xC3\xBF"},
        {"unicode space trimmed", "\xE3\x80\x80Title\xE3\x80\x80", "Title"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.raw), c.expected) << c.name;
    }
}

TEST(HeaderTextTest, BytesStopAtTheNulAndNullGivesNone) {
    EXPECT_EQ(bytes(nullptr), std::vector<char>{});
    EXPECT_EQ(bytes("ab"), (std::vector<char>{'a', 'b'}));
    EXPECT_EQ(bytes(""), std::vector<char>{});
}

TEST(HeaderTextTest, ErrorTextFallsBackOnBlankBuffers) {
    struct Case {
        const char* name;
        std::string buffer;
        std::string expected;
    };
    // The explicit lengths keep the NULs inside the strings: "Bad header", the NUL and "junk" make
    // 15 bytes. Text ends at the first NUL or at the buffer's end, and a malformed byte becomes
    // U+FFFD.
    const std::vector<Case> cases = {
        {"message", std::string("Bad header\0junk", 15), "Bad header"},
        {"NUL first", std::string("\0Bad", 4), "fallback"},
        {"only spaces", std::string("    \0", 5), "fallback"},
        {"no NUL at all", "Whole buffer", "Whole buffer"},
        {"malformed UTF-8", "Bad \xFF", "Bad \xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText(std::span(c.buffer.data(), c.buffer.size()), "fallback"), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace orv::playback::decoders
