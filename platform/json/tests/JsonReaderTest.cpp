#include "platform/json/JsonReader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::platform::json {
namespace {

// A compact picture of a value: numbers as #text, strings in quotes (raw), objects as {key=value,...}.
std::string dump(const JsonValue& value) {
    switch (value.kind()) {
        case JsonKind::NULL_VALUE:
            return "null";
        case JsonKind::BOOLEAN:
            return value.text();
        case JsonKind::NUMBER:
            return "#" + value.text();
        case JsonKind::STRING:
            return "\"" + value.text() + "\"";
        case JsonKind::ARRAY: {
            std::string out = "[";
            for (std::size_t i = 0; i < value.size(); ++i) {
                out += (i ? "," : "") + dump(value.at(i));
            }
            return out + "]";
        }
        case JsonKind::OBJECT: {
            std::string out = "{";
            for (std::size_t i = 0; i < value.size(); ++i) {
                out += (i ? "," : "") + value.keyAt(i) + "=" + dump(value.at(i));
            }
            return out + "}";
        }
    }
    return "?";
}

std::string parseError(std::string_view text, const JsonLimits& limits = {}) {
    try {
        parseJson(text, limits);
    } catch (const JsonException& e) {
        return e.what();
    }
    return "(parsed)";
}

struct Accepted {
    std::string text;
    std::string expected;
};

TEST(JsonReaderTest, ReadsStrictAndLenientSyntax) {
    const std::vector<Accepted> cases = {
        {"{}", "{}"},
        {" \t\r\n[ ] \n", "[]"},
        {R"([1, -0.5e+3, 0, "x", true, false, null])", R"([#1,#-0.5e+3,#0,"x",true,false,null])"},
        {R"({"a": {"b": [{}]}})", "{a={b=[{}]}}"},
        // Unquoted keys and values; a word that is not null, true, false or a JSON number is a string.
        {"{title: Hello, n: 42, b: true, z: null}", R"({title="Hello",n=#42,b=true,z=null})"},
        {"{a: 007, b: 1.5.3, c: -, d: \xC3\xA9t\xC3\xA9, e: TRUE, f: 1e, g: +1, h: a/b?c=d#e}",
         "{a=\"007\",b=\"1.5.3\",c=\"-\",d=\"\xC3\xA9t\xC3\xA9\",e=\"TRUE\",f=\"1e\",g=\"+1\",h=\"a/b?c=d#e\"}"},
        {"{null: 1, true: 2, 3: x}", R"({null=#1,true=#2,3="x"})"},
        // A quoted word is always a string.
        {R"({"n": "42", "t": "true", "z": "null", "": ""})", R"({n="42",t="true",z="null",=""})"},
        {R"(["\"\\\/\b\f\n\r\t"])", "[\"\"\\/\b\f\n\r\t\"]"},
        {R"(["\u00e9\u20AC", "\ud83d\ude00", "a\u0000b"])",
         std::string("[\"\xC3\xA9\xE2\x82\xAC\",\"\xF0\x9F\x98\x80\",\"a") + '\0' + "b\"]"},
        // Raw UTF-8 of every length, U+FFFD itself included.
        {"[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\"]",
         "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\"]"},
        // Insertion order is kept; keys are compared exactly.
        {"{ja: x, JA: y, Ja: z}", R"({ja="x",JA="y",Ja="z"})"},
        // A repeated key keeps its first position and its last value.
        {"{a: 1, b: 2, a: 3, a: 4}", "{a=#4,b=#2}"},
        {"{k0:0,k1:1,k2:2,k3:3,k4:4,k5:5,k6:6,k7:7,k8:8,k9:9,k10:10,k11:11,k12:12,k13:13,k14:14,k15:15,"
         "k16:16,k1:x,k16:y,k1:z}",
         "{k0=#0,k1=\"z\",k2=#2,k3=#3,k4=#4,k5=#5,k6=#6,k7=#7,k8=#8,k9=#9,k10=#10,k11=#11,k12=#12,k13=#13,"
         "k14=#14,k15=#15,k16=\"y\"}"},
        {std::string("[") + std::string(64, '9') + "]", "[#" + std::string(64, '9') + "]"},
        {std::string("[") + std::string(200, '9') + "x]", "[\"" + std::string(200, '9') + "x\"]"},
        {"word", "\"word\""},
        // Single quotes are ordinary characters of a word.
        {"{'a': 'b'}", R"({'a'="'b'"})"},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dump(parseJson(c.text)), c.expected);
    }
}

struct Refused {
    std::string text;
    std::string message;
};

TEST(JsonReaderTest, RefusesMalformedTextWithItsPosition) {
    const std::vector<Refused> cases = {
        {"", "No JSON value in the text"},
        {"  \n\t ", "No JSON value in the text"},
        {"{} x", "Expected the end of the text at line 1, column 4 but found 'x'"},
        {"{}}", "Expected the end of the text at line 1, column 3 but found '}'"},
        {"[1] [2]", "Expected the end of the text at line 1, column 5 but found '['"},
        {"[1,]", "Expected a value at line 1, column 4 but found ']'"},
        {"{a:1,}", "Expected a key at line 1, column 6 but found '}'"},
        {"{a 1}", "Expected ':' at line 1, column 4 but found '1'"},
        {"{a: hello world}", "Expected ',' or '}' at line 1, column 11 but found 'w'"},
        {"[1 2]", "Expected ',' or ']' at line 1, column 4 but found '2'"},
        {"{\"a\":1", "Expected ',' or '}' at line 1, column 7 but found the end of the text"},
        {"[", "Expected a value at line 1, column 2 but found the end of the text"},
        {"{url: https://x}", "Expected ',' or '}' at line 1, column 12 but found ':'"},
        {"[a\\b]", "Expected ',' or ']' at line 1, column 3 but found '\\'"},
        {"[\x01]", "Expected a value at line 1, column 2 but found U+0001"},
        {"\xEF\xBB\xBF{}", "Unexpected byte-order mark at line 1, column 1"},
        {"// note\n{}", "Expected the end of the text at line 1, column 4 but found 'n'"},
        // Line and column count lines and code points, not bytes.
        {"{\"\xC3\xA9\": [1 x]}", "Expected ',' or ']' at line 1, column 10 but found 'x'"},
        {"{\n  a: [1,\n  2 x]}", "Expected ',' or ']' at line 3, column 5 but found 'x'"},
        {"[1 \xC3\xA9]", "Expected ',' or ']' at line 1, column 4 but found U+00E9"},
        {"[1 \xFF]", "Expected ',' or ']' at line 1, column 4 but found the byte 0xFF"},
        // Strings.
        {"\"abc", "Unterminated string starting at line 1, column 1"},
        {"[\"abc\\", "Unterminated string starting at line 1, column 2"},
        {"[\"a\nb\"]", "Control character U+000A in a string at line 1, column 4"},
        {"[\"a\tb\"]", "Control character U+0009 in a string at line 1, column 4"},
        {"[\"\\q\"]", "Expected an escape character after '\\' at line 1, column 4 but found 'q'"},
        {"[\"\\u12G4\"]", "Expected four hexadecimal digits after '\\u' at line 1, column 7 but found 'G'"},
        {"[\"\\u12", "Expected four hexadecimal digits after '\\u' at line 1, column 7 but found the end of the text"},
        {"[\"\\ud83d\"]", "Unpaired surrogate \\uD83D at line 1, column 3"},
        {"[\"\\ude00\\ud83d\"]", "Unpaired surrogate \\uDE00 at line 1, column 3"},
        {"[\"\\ud83d\\u0041\"]", "Unpaired surrogate \\uD83D at line 1, column 3"},
        {"[\"\\ud83d\\ud83d\"]", "Unpaired surrogate \\uD83D at line 1, column 3"},
        // UTF-8: stray continuation, truncated sequence, overlong form, encoded surrogate, past U+10FFFF.
        {"[\"a\x80\"]", "Invalid UTF-8 at line 1, column 4"},
        {"[\"a\xE2\x82\"]", "Invalid UTF-8 at line 1, column 4"},
        {"[\xC0\xAF]", "Invalid UTF-8 at line 1, column 2"},
        {"{k\xED\xA0\x80: 1}", "Invalid UTF-8 at line 1, column 3"},
        {"[\"\xF4\x90\x80\x80\"]", "Invalid UTF-8 at line 1, column 3"},
        // Numbers.
        {std::string("[") + std::string(65, '1') + "]", "Number longer than 64 characters at line 1, column 2"},
        {std::string("{a: -0.") + std::string(62, '5') + "}", "Number longer than 64 characters at line 1, column 5"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseError(c.text), c.message);
    }
}

TEST(JsonReaderTest, BoundsNestingDepth) {
    const auto nested = [](std::size_t depth, std::string_view open, std::string_view close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) {
            text += open;
        }
        text += "1";
        for (std::size_t i = 0; i < depth; ++i) {
            text += close;
        }
        return text;
    };
    EXPECT_NO_THROW(parseJson(nested(64, "[", "]")));
    EXPECT_NO_THROW(parseJson(nested(63, "{a:", "}")));
    EXPECT_EQ(parseError(nested(65, "[", "]")), "Nesting deeper than 64 levels at line 1, column 65");
    EXPECT_EQ(parseError(std::string(100'000, '[')), "Nesting deeper than 64 levels at line 1, column 65");
    EXPECT_EQ(parseError(nested(100'000, "{\"a\":", "}")), "Nesting deeper than 64 levels at line 1, column 321");

    JsonLimits shallow;
    shallow.maxDepth = 2;
    EXPECT_NO_THROW(parseJson("[{}, [1]]", shallow));
    EXPECT_EQ(parseError("[[[]]]", shallow), "Nesting deeper than 2 levels at line 1, column 3");

    JsonLimits deep;
    deep.maxDepth = JsonLimits::MAX_DEPTH;
    EXPECT_NO_THROW(parseJson(nested(JsonLimits::MAX_DEPTH, "[", "]"), deep));
    EXPECT_EQ(parseError(std::string(100'000, '['), deep), "Nesting deeper than 1000 levels at line 1, column 1001");
}

TEST(JsonReaderTest, BoundsSizeAndNumberLength) {
    JsonLimits limits;
    limits.maxBytes = 10;
    limits.maxNumberLength = 3;
    EXPECT_NO_THROW(parseJson("[123, 1e5]", limits));
    EXPECT_EQ(parseError("[123, 1e5] ", limits), "The text is 11 bytes long, over the limit of 10 bytes");
    EXPECT_EQ(parseError("[1234]", limits), "Number longer than 3 characters at line 1, column 2");
    // Only numbers are bounded so: a longer word or string is text.
    EXPECT_EQ(dump(parseJson("[12345x]", limits)), "[\"12345x\"]");
    EXPECT_EQ(dump(parseJson("[\"12345\"]", limits)), "[\"12345\"]");
}

TEST(JsonReaderTest, RefusesLimitsOutsideTheirRange) {
    for (const std::size_t depth : {std::size_t{0}, JsonLimits::MAX_DEPTH + 1}) {
        JsonLimits limits;
        limits.maxDepth = depth;
        EXPECT_THROW(parseJson("{}", limits), std::invalid_argument);
    }
}

// Whatever the damage, the reader answers with a value or a JsonException, never anything else.
TEST(JsonReaderTest, DamagedDocumentsFailCleanly) {
    const std::string document =
        "{version: 1, games: [{id: \"g\u00e9\\ud83d\\ude00\", title: \xC3\xA9t\xC3\xA9, n: -1.5e3, t: [true, null, "
        "{}]}]}";
    ASSERT_NO_THROW(parseJson(document));
    for (std::size_t length = 0; length < document.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(parseJson(document.substr(0, length)), JsonException);
    }
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 5000; ++round) {
        std::string damaged = document;
        for (int flips = 1 + static_cast<int>(next() % 3); flips > 0; --flips) {
            damaged[next() % damaged.size()] = static_cast<char>(next() >> 24);
        }
        try {
            parseJson(damaged);
        } catch (const JsonException&) {
        }
    }
}

TEST(JsonReaderTest, ParsedValuesCompareByContent) {
    EXPECT_EQ(parseJson("{a: [1, x]}"), parseJson(R"({ "a" : [ 1 , "x" ] })"));
    EXPECT_NE(parseJson("{a: 1}"), parseJson("{a: \"1\"}"));
    EXPECT_NE(parseJson("{a: 1, b: 2}"), parseJson("{b: 2, a: 1}"));
    EXPECT_EQ(JsonValue(), parseJson("null"));
}

}  // namespace
}  // namespace orv::platform::json
