#include "ui/resources/Base64.hpp"
#include "ui/resources/ResourceLookup.hpp"

#include "platform/files/PosixFileSystem.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace orv::ui::resources {
namespace {

// Writes a table file of the given entry lines behind a 9-byte header and returns each line's item.
std::vector<LocaleEntry> writeTable(const std::filesystem::path& bundle, const std::string& path,
                                    std::vector<Qualifier> qualifiers, const std::vector<std::string>& lines) {
    std::filesystem::create_directories((bundle / path).parent_path());
    std::ofstream out(bundle / path, std::ios::binary);
    out << "version 1\n";
    std::vector<LocaleEntry> items;
    std::int64_t offset = 10;
    for (const std::string& line : lines) {
        out << line << '\n';
        items.push_back({qualifiers, path, offset, static_cast<std::int64_t>(line.size())});
        offset += static_cast<std::int64_t>(line.size()) + 1;
    }
    return items;
}

std::string stringLine(const std::string& key, const std::string& text) {
    return "string|" + key + "|" + encodeBase64(text);
}

class ResourceLookupTest : public ::testing::Test {
  protected:
    ResourceLookup lookup() {
        return ResourceLookup(std::make_shared<platform::files::PosixFileSystem>(), dir_.path(),
                              [this](std::string_view message) { logged_.emplace_back(message); });
    }

    testing::TempDir dir_;
    std::vector<std::string> logged_;
};

TEST_F(ResourceLookupTest, ResolvesTheChosenLanguageWithArgumentsAndCachesEntries) {
    const auto de = writeTable(dir_.path(), "strings/m/values-de/strings.table", {LanguageQualifier{"de"}},
                               {stringLine("greeting", "Hallo %1$s"), stringLine("percent", "100 %")});
    const auto en = writeTable(dir_.path(), "strings/m/values/strings.table", {},
                               {stringLine("greeting", "Hello %1$s"), stringLine("percent", "100 %1$s")});
    const TextResource greeting{"string:greeting", {de[0], en[0]}, "greeting"};
    const TextResource percent{"string:percent", {de[1], en[1]}, "percent"};
    const ResourceLookup resources = lookup();
    const std::vector<FormatArgument> world{"Welt"};
    EXPECT_EQ(resources.stringOf(greeting, environmentForTag("de-AT"), world), "Hallo Welt");
    EXPECT_EQ(resources.stringOf(greeting, environmentForTag("en-GB"), world), "Hello Welt");
    EXPECT_EQ(resources.stringOf(greeting, environmentForTag("it")), "Hello %1$s");  // as stored
    EXPECT_EQ(resources.stringOf(percent, environmentForTag("en")), "100 %1$s");
    EXPECT_EQ(resources.stringOf(greeting, environmentForTag("de"), world), "Hallo Welt");
    EXPECT_EQ(resources.entryReads(), 3u);
    EXPECT_TRUE(logged_.empty());
}

TEST_F(ResourceLookupTest, PluralsPickTheCategoryAndFallBackToOther) {
    const std::string fr = "plurals|game_count|one:" + encodeBase64("%1$d jeu") + ",other:" + encodeBase64("%1$d jeux");
    const std::string en =
        "plurals|game_count|one:" + encodeBase64("%1$d game") + ",other:" + encodeBase64("%1$d games");
    const auto frItems = writeTable(dir_.path(), "s/values-fr/t", {LanguageQualifier{"fr"}}, {fr});
    const auto enItems = writeTable(dir_.path(), "s/values/t", {}, {en});
    const PluralResource games{"plurals:game_count", {frItems[0], enItems[0]}, "game_count"};
    const ResourceLookup resources = lookup();
    struct Case {
        const char* tag;
        std::int64_t quantity;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{"en", 1, "1 game"},
                                           {"en", 0, "0 games"},
                                           {"fr", 0, "0 jeu"},
                                           {"fr", 1, "1 jeu"},
                                           {"fr", 1000000, "1000000 jeux"},  // "many" missing -> other
                                           {"ja", 1, "1 games"}}) {
        const std::vector<FormatArgument> arguments{c.quantity};
        EXPECT_EQ(resources.pluralOf(games, environmentForTag(c.tag), c.quantity, arguments), c.expected) << c.tag;
    }
    EXPECT_TRUE(logged_.empty());
}

TEST_F(ResourceLookupTest, DamagedOrMissingEntriesLogAndShowTheDefaultThenTheKey) {
    const auto de = writeTable(dir_.path(), "s/values-de/t", {LanguageQualifier{"de"}},
                               {"string|a|not*base64", stringLine("b", "B auf Deutsch")});
    const auto en = writeTable(dir_.path(), "s/values/t", {}, {stringLine("a", "A in English"), "string|b|@@@@"});
    LocaleEntry missing{{LanguageQualifier{"fr"}}, "s/values-fr/t", 10, 12};
    LocaleEntry pastTheEnd{{}, "s/values/t", 4000, 12};
    LocaleEntry negative{{}, "s/values/t", -5, 12};
    const ResourceLookup resources = lookup();
    const auto de_env = environmentForTag("de");
    EXPECT_EQ(resources.stringOf({"string:a", {de[0], en[0]}, "a"}, de_env), "A in English");
    EXPECT_EQ(resources.stringOf({"string:b", {de[1], en[1]}, "b"}, environmentForTag("en")), "b");
    EXPECT_EQ(resources.stringOf({"string:c", {missing, en[0]}, "c"}, environmentForTag("fr")), "A in English");
    EXPECT_EQ(resources.stringOf({"string:d", {pastTheEnd}, "d"}, de_env), "d");
    EXPECT_EQ(resources.stringOf({"string:e", {negative}, "e"}, de_env), "e");
    EXPECT_EQ(resources.stringOf({"string:f", {}, "f"}, de_env), "f");
    const std::vector<FormatArgument> none{};
    const std::vector<FormatArgument> one{"x"};
    const auto placeholder = writeTable(dir_.path(), "p/values/t", {}, {stringLine("g", "%2$s")});
    EXPECT_EQ(resources.stringOf({"string:g", placeholder, "g"}, de_env, one), "g");
    const auto wrongKind = writeTable(dir_.path(), "w/values/t", {}, {stringLine("h", "text")});
    EXPECT_EQ(resources.pluralOf({"plurals:h", wrongKind, "h"}, de_env, 1), "h");
    ASSERT_FALSE(logged_.empty());
    EXPECT_EQ(logged_.front().rfind("string:a: ", 0), 0u) << logged_.front();

    // A damaged entry is read once: resolving again logs it again but reads nothing new.
    const std::size_t reads = resources.entryReads();
    resources.stringOf({"string:a", {de[0], en[0]}, "a"}, de_env);
    EXPECT_EQ(resources.entryReads(), reads);
}

TEST_F(ResourceLookupTest, ConcurrentFirstReadsShareOneFileRead) {
    const auto en = writeTable(dir_.path(), "s/values/t", {}, {stringLine("a", "A")});
    const TextResource a{"string:a", en, "a"};
    const ResourceLookup resources = lookup();
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] { EXPECT_EQ(resources.stringOf(a, environmentForTag("en")), "A"); });
    }
    threads.clear();
    EXPECT_EQ(resources.entryReads(), 1u);
}

TEST_F(ResourceLookupTest, FontsAndDrawablesAreReadWholeWithACap) {
    std::filesystem::create_directories(dir_.path() / "fonts");
    std::ofstream(dir_.path() / "fonts/a.ttf", std::ios::binary) << "0123456789";
    const FontResource font{"font:a", {{{}, "fonts/a.ttf"}}};
    const ResourceLookup resources = lookup();
    EXPECT_EQ(resources.bytesOf(font, environmentForTag("ja"), 100)->size(), 10u);
    EXPECT_FALSE(resources.bytesOf(font, environmentForTag("ja"), 5).has_value());
    EXPECT_FALSE(resources.bytesOf(DrawableResource{"drawable:b", {{{}, "b.png"}}}, environmentForTag("en"), 100));
    EXPECT_EQ(logged_.size(), 2u);
}

}  // namespace
}  // namespace orv::ui::resources
