#include "platform/json/JsonReader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orv::platform::json {
namespace {

// "=<value>" for a read that succeeds, the message for one that fails.
std::string outcome(const std::function<std::string()>& read) {
    try {
        return "=" + read();
    } catch (const JsonException& e) {
        return e.what();
    }
}

template <typename T>
std::string shown(const std::optional<T>& value) {
    if (!value) {
        return "none";
    }
    if constexpr (std::is_same_v<T, std::string>) {
        return *value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return *value ? "true" : "false";
    } else {
        return std::to_string(*value);
    }
}

enum class Read { STRING, INT32, INT64, BOOL };

struct FieldCase {
    Read read;
    std::string json;  // the value of key "v"
    std::string expected;
};

// Reads {v: <json>} through the required form of the field's type.
std::string readField(const FieldCase& c) {
    return outcome([&c] {
        const JsonValue document = parseJson("{v: " + c.json + "}");
        const JsonObjectView object(document);
        switch (c.read) {
            case Read::STRING:
                return object.requireString("v");
            case Read::INT32:
                return std::to_string(object.requireInt32("v"));
            case Read::INT64:
                return std::to_string(object.requireInt64("v"));
            case Read::BOOL:
                return std::string(object.requireBool("v") ? "true" : "false");
        }
        return std::string();
    });
}

TEST(JsonObjectViewTest, ReadsFieldsWithStrictTypes) {
    const std::string notString = "Expected a string at $.v but found ";
    const std::string notInt = "Expected a 32-bit integer at $.v but found ";
    const std::string notLong = "Expected a 64-bit integer at $.v but found ";
    const std::string notBool = "Expected a boolean at $.v but found ";
    const std::vector<FieldCase> cases = {
        {Read::STRING, "\"Title\"", "=Title"},
        {Read::STRING, "Title", "=Title"},
        {Read::STRING, "\"\"", "="},
        {Read::STRING, "42", "=42"},
        {Read::STRING, "1.10", "=1.10"},
        {Read::STRING, "true", "=true"},
        {Read::STRING, "\"null\"", "=null"},
        {Read::STRING, "null", notString + "null"},
        {Read::STRING, "{}", notString + "an object"},
        {Read::STRING, "[x]", notString + "an array"},

        {Read::INT32, "0", "=0"},
        {Read::INT32, "-2147483648", "=-2147483648"},
        {Read::INT32, "2147483647", "=2147483647"},
        {Read::INT32, "\"42\"", "=42"},
        {Read::INT32, "007", "=7"},
        {Read::INT32, "2147483648", notInt + "2147483648"},
        {Read::INT32, "4294967296", notInt + "4294967296"},
        {Read::INT32, "-2147483649", notInt + "-2147483649"},
        {Read::INT32, "1.5", notInt + "1.5"},
        {Read::INT32, "1.0", notInt + "1.0"},
        {Read::INT32, "1e3", notInt + "1e3"},
        {Read::INT32, "\"1.5\"", notInt + "\"1.5\""},
        {Read::INT32, "+5", notInt + "\"+5\""},
        {Read::INT32, "\" 5\"", notInt + "\" 5\""},
        {Read::INT32, "\"\"", notInt + "\"\""},
        {Read::INT32, "twelve", notInt + "\"twelve\""},
        {Read::INT32, "true", notInt + "true"},
        {Read::INT32, "null", notInt + "null"},
        {Read::INT32, "[1]", notInt + "an array"},

        {Read::INT64, "150000", "=150000"},
        {Read::INT64, "4294967296", "=4294967296"},
        {Read::INT64, "9223372036854775807", "=9223372036854775807"},
        {Read::INT64, "-9223372036854775808", "=-9223372036854775808"},
        {Read::INT64, "9223372036854775808", notLong + "9223372036854775808"},
        {Read::INT64, "99999999999999999999999999999999", notLong + "99999999999999999999999999999999"},
        {Read::INT64, "1.5", notLong + "1.5"},

        {Read::BOOL, "true", "=true"},
        {Read::BOOL, "false", "=false"},
        {Read::BOOL, "\"true\"", "=true"},
        {Read::BOOL, "\"false\"", "=false"},
        {Read::BOOL, "TRUE", notBool + "\"TRUE\""},
        {Read::BOOL, "1", notBool + "1"},
        {Read::BOOL, "yes", notBool + "\"yes\""},
        {Read::BOOL, "null", notBool + "null"},
        // Shown strings are escaped and cut after 40 code points.
        {Read::BOOL, "\"a\\u0001\"", notBool + "\"a\\u0001\""},
        {Read::BOOL, "\"" + std::string(50, 'x') + "\"", notBool + "\"" + std::string(40, 'x') + "...\""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readField(c), c.expected);
    }
}

TEST(JsonObjectViewTest, AbsentAndNullFollowTheFormOfTheRead) {
    const JsonValue document = parseJson("{present: 5, nothing: null, words: [a], record: {}}");
    const JsonObjectView object(document);

    EXPECT_EQ(outcome([&] { return std::to_string(object.requireInt32("missing")); }),
              "Missing required key 'missing' at $");
    EXPECT_EQ(outcome([&] { return std::to_string(object.requireInt32("nothing")); }),
              "Expected a 32-bit integer at $.nothing but found null");
    EXPECT_EQ(object.requireInt32("present"), 5);

    EXPECT_EQ(shown(object.optionalInt32("missing")), "none");
    EXPECT_EQ(shown(object.optionalInt32("nothing")), "none");
    EXPECT_EQ(shown(object.optionalInt64("present")), "5");
    EXPECT_EQ(shown(object.optionalString("nothing")), "none");
    EXPECT_EQ(shown(object.optionalBool("nothing")), "none");

    EXPECT_EQ(object.int32Or("missing", 1), 1);
    EXPECT_EQ(object.stringOr("missing", "NES"), "NES");
    EXPECT_FALSE(object.boolOr("missing", false));
    EXPECT_EQ(object.int64Or("present", 0), 5);
    EXPECT_EQ(outcome([&] { return object.stringOr("nothing", "NES"); }),
              "Expected a string at $.nothing but found null");
    EXPECT_EQ(outcome([&] { return std::string(object.boolOr("nothing", false) ? "true" : "false"); }),
              "Expected a boolean at $.nothing but found null");

    EXPECT_EQ(object.objectOrEmpty("missing").size(), 0u);
    EXPECT_EQ(object.objectOrEmpty("missing").path(), "$.missing");
    EXPECT_TRUE(object.arrayOrEmpty("missing").empty());
    EXPECT_EQ(object.arrayOrEmpty("words").strings(), std::vector<std::string>{"a"});
    EXPECT_EQ(outcome([&] { return object.objectOrEmpty("nothing").path(); }),
              "Expected an object at $.nothing but found null");
    EXPECT_EQ(outcome([&] { return object.arrayOrEmpty("nothing").path(); }),
              "Expected an array at $.nothing but found null");
    EXPECT_EQ(outcome([&] { return object.arrayOrEmpty("record").path(); }),
              "Expected an array at $.record but found an object");
    EXPECT_EQ(outcome([&] { return object.requireObject("missing").path(); }), "Missing required key 'missing' at $");
    EXPECT_FALSE(object.optionalObject("nothing").has_value());
    EXPECT_FALSE(object.optionalArray("missing").has_value());
    EXPECT_EQ(object.optionalArray("words")->path(), "$.words");
    EXPECT_EQ(outcome([&] { return object.optionalObject("words")->path(); }),
              "Expected an object at $.words but found an array");
}

TEST(JsonObjectViewTest, TopLevelMustBeTheKindAsked) {
    EXPECT_EQ(outcome([] { return JsonObjectView(parseJson("[]")).path(); }),
              "Expected an object at $ but found an array");
    EXPECT_EQ(outcome([] { return JsonObjectView(parseJson("\"x\"")).path(); }),
              "Expected an object at $ but found \"x\"");
    EXPECT_EQ(outcome([] { return JsonArrayView(parseJson("{}")).path(); }),
              "Expected an array at $ but found an object");
    EXPECT_EQ(JsonObjectView(parseJson("{}")).size(), 0u);
}

// A manifest-like record read the way a record reader does: only declared keys are looked at.
const char* const MANIFEST = R"({
  version: 2,
  generator: {name: tool, flags: [1, 2.5, null, {deep: [[]]}]},
  composerNames: {"Hip Tanaka": {ja: "田中宏和"}},
  games: [
    {id: g1, title: "First", system: gb, releaseYear: null, titles: {ja: "最初", JA: "さいしょ", en: First},
     comment: 1.5, sources: [{fileName: a.gbs, sha256: ABC, tracks: [{subsong: 0}, {subsong: 1, lengthMs: 150000}]}]},
    {id: g2, title: Second, sources: [{fileName: b.gbs, sha256: def, tracks: [{subsong: 0}, {title: x},
     {subsong: 4294967296}]}]}
  ]
})";

TEST(JsonObjectViewTest, ReadsARecordSkippingUnknownKeys) {
    const JsonValue document = parseJson(MANIFEST);
    const JsonObjectView root(document);
    EXPECT_EQ(root.int32Or("version", 1), 2);

    const std::vector<JsonObjectView> games = root.arrayOrEmpty("games").objects();
    ASSERT_EQ(games.size(), 2u);
    const JsonObjectView& first = games[0];
    EXPECT_EQ(first.path(), "$.games[0]");
    EXPECT_EQ(first.requireString("id"), "g1");
    EXPECT_EQ(first.stringOr("system", "NES"), "gb");
    EXPECT_FALSE(first.optionalInt32("releaseYear").has_value());
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(first.objectOrEmpty("titles").stringEntries(),
              (Entries{{"ja", "最初"}, {"JA", "さいしょ"}, {"en", "First"}}));
    const JsonObjectView source = first.arrayOrEmpty("sources").objectAt(0);
    const JsonArrayView tracks = source.arrayOrEmpty("tracks");
    EXPECT_EQ(tracks.objectAt(1).optionalInt64("lengthMs"), 150000);
    EXPECT_FALSE(tracks.objectAt(0).optionalInt64("lengthMs").has_value());

    const auto composers = root.objectOrEmpty("composerNames").objectEntries();
    ASSERT_EQ(composers.size(), 1u);
    EXPECT_EQ(composers[0].first, "Hip Tanaka");
    EXPECT_EQ(composers[0].second.stringEntries(), (Entries{{"ja", "田中宏和"}}));

    // The failures name the path of the value at fault.
    const JsonArrayView secondTracks = games[1].arrayOrEmpty("sources").objectAt(0).arrayOrEmpty("tracks");
    EXPECT_EQ(outcome([&] { return std::to_string(secondTracks.objectAt(1).requireInt32("subsong")); }),
              "Missing required key 'subsong' at $.games[1].sources[0].tracks[1]");
    EXPECT_EQ(outcome([&] { return std::to_string(secondTracks.objectAt(2).requireInt32("subsong")); }),
              "Expected a 32-bit integer at $.games[1].sources[0].tracks[2].subsong but found 4294967296");
}

TEST(JsonObjectViewTest, ContainerReadsNameTheElementAtFault) {
    const JsonValue document = parseJson(R"({titles: {ja: x, ko: null}, aliases: [a, 2, {}], list: [{}, 3]})");
    const JsonObjectView root(document);
    EXPECT_EQ(outcome([&] { return root.objectOrEmpty("titles").stringEntries().front().second; }),
              "Expected a string at $.titles.ko but found null");
    EXPECT_EQ(outcome([&] { return root.arrayOrEmpty("aliases").strings().front(); }),
              "Expected a string at $.aliases[2] but found an object");
    EXPECT_EQ(root.arrayOrEmpty("aliases").stringAt(1), "2");
    EXPECT_EQ(outcome([&] { return root.arrayOrEmpty("list").objects().front().path(); }),
              "Expected an object at $.list[1] but found 3");
    EXPECT_EQ(outcome([&] { return root.objectOrEmpty("titles").objectEntries().front().first; }),
              "Expected an object at $.titles.ja but found \"x\"");
    EXPECT_THROW(root.arrayOrEmpty("list").at(2), std::out_of_range);

    // Keys in paths are shown escaped and shortened like strings.
    const JsonValue odd = parseJson(R"({"a\u0001b": {}})");
    EXPECT_EQ(outcome([&] {
                  return JsonObjectView(odd)
                      .requireObject(
                          "a\x01"
                          "b")
                      .requireString("t");
              }),
              "Missing required key 't' at $.a\\u0001b");
    EXPECT_EQ(outcome([&] {
                  return JsonObjectView(odd).requireString(
                      "a\x01"
                      "b");
              }),
              "Expected a string at $.a\\u0001b but found an object");
}

}  // namespace
}  // namespace orv::platform::json
