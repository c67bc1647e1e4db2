#include "ui/resources/Base64.hpp"
#include "ui/resources/ResourceError.hpp"
#include "ui/resources/StringEntry.hpp"
#include "ui/resources/Substitution.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace orv::ui::resources {
namespace {

TEST(SubstitutionTest, ReplacesPlaceholdersInOnePass) {
    struct Case {
        const char* text;
        std::vector<FormatArgument> arguments;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"%2$s-%1$s", {"a", "b"}, "b-a"},
        {"%1$d", {42}, "42"},
        {"%1$d", {12}, "12"},
        {"%1$s", {"x"}, "x"},
        {"%1$d", {-7}, "-7"},
        {"%1$d", {INT64_MIN}, "-9223372036854775808"},
        {"%1$d", {1000000}, "1000000"},
        {"100%", {"a"}, "100%"},
        {"%", {"a"}, "%"},
        {"%%1$s", {"a"}, "%a"},
        {"%s and %d", {"a"}, "%s and %d"},
        {"%1$x %1$", {"a"}, "%1$x %1$"},
        {"%1$s", {"%1$s"}, "%1$s"},
        {"%1$s%2$s", {"%2$s", "b"}, "%2$sb"},
        {"%01$s", {"a"}, "a"},
        {"日本%1$s語", {"é"}, "日本é語"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(substitute(c.text, c.arguments), c.expected) << c.text;
    }
}

TEST(SubstitutionTest, PlaceholderWithoutItsArgumentIsAnError) {
    const std::vector<FormatArgument> one{"a"};
    EXPECT_THROW(substitute("%2$s", one), ResourceError);
    EXPECT_THROW(substitute("%0$s", one), ResourceError);
    EXPECT_NO_THROW(substitute("%99999999999999999999999$s", one));  // too long a number: no placeholder
}

TEST(SubstitutionTest, Base64RoundTripsAndRefusesNonCanonicalText) {
    for (const std::string& text :
         std::vector<std::string>{"", "a", "ab", "abc", "abcd", "Ajouter des fichiers", "日本語"}) {
        EXPECT_EQ(decodeBase64(encodeBase64(text)), text);
    }
    EXPECT_EQ(encodeBase64("Add files"), "QWRkIGZpbGVz");
    for (const char* bad : {"QWR", "QW=k", "QW Rk", "QWRk\n", "Q===", "QWR*"}) {
        EXPECT_FALSE(decodeBase64(bad).has_value()) << bad;
    }
}

TEST(SubstitutionTest, EntriesDecodeByTheirType) {
    EXPECT_EQ(decodeStringEntry("string|action_add_files|QWRkIGZpbGVz"), StringEntry(std::string("Add files")));
    const StringEntry plural = decodeStringEntry("plurals|game_count|ONE:" + encodeBase64("%1$d game") +
                                                 ",other:" + encodeBase64("%1$d games"));
    EXPECT_EQ(plural,
              StringEntry(PluralTexts{{PluralCategory::ONE, "%1$d game"}, {PluralCategory::OTHER, "%1$d games"}}));
    for (const std::string& bad : std::vector<std::string>{
             "string|k", "string|k|QWR", "plurals|k|lots:QQ==", "plurals|k|QQ==", std::string("string|k|\xff\xfe")}) {
        EXPECT_THROW(decodeStringEntry(bad), ResourceError) << bad;
    }
}

}  // namespace
}  // namespace orv::ui::resources
