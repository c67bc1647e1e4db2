/*
 * Checks that string and plural resources resolve to the right translation, and that the system
 * language is derived from environment variables. The fixture writes small table files into a
 * temporary directory and builds resources whose items point into them by path, offset and size.
 * composeIn() then runs one composition with a chosen environment, with or without the lookup that
 * reads those files, and hands back the texts it produced. The language test needs no files: it
 * feeds made-up variables through a reader function.
 */
#include "ui/foundation/StringResources.hpp"
#include "ui/foundation/SystemLanguage.hpp"

#include "platform/files/PosixFileSystem.hpp"
#include "testing/TempDir.hpp"
#include "ui/resources/Base64.hpp"
#include "ui/test/ComposeTester.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace orv::ui::foundation {
namespace {

using resources::LanguageQualifier;
using resources::LocaleEntry;

// Writes one table file (a 9-byte header, then one entry line each) and returns each line's item.
std::vector<LocaleEntry> writeTable(const std::filesystem::path& bundle, const std::string& path,
                                    std::vector<resources::Qualifier> qualifiers,
                                    const std::vector<std::string>& lines) {
    std::filesystem::create_directories((bundle / path).parent_path());
    std::ofstream out(bundle / path, std::ios::binary);
    out << "version 1\n";
    std::vector<LocaleEntry> items;
    // The first entry starts at byte 10: the nine characters of the header and its newline. Each
    // later offset adds the line length and one for the newline, so a 20-byte first line puts the
    // second entry at 31. The stored size leaves the newline out.
    std::int64_t offset = 10;
    for (const std::string& line : lines) {
        out << line << '\n';
        items.push_back({qualifiers, path, offset, static_cast<std::int64_t>(line.size())});
        offset += static_cast<std::int64_t>(line.size()) + 1;
    }
    return items;
}

class StringResourcesTest : public ::testing::Test {
  protected:
    // The tables must be written before the resources are put together, because the items carry
    // the offsets returned by writeTable(). Index 0 is the greeting line of each table, index 1
    // the plural line and, in the unqualified table only, index 2 the damaged line.
    StringResourcesTest() {
        const auto de = writeTable(dir_.path(), "s/values-de/t", {LanguageQualifier{"de"}},
                                   {"string|greeting|" + resources::encodeBase64("Hallo %1$s, %2$d"),
                                    "plurals|games|one:" + resources::encodeBase64("%1$d Spiel") +
                                        ",other:" + resources::encodeBase64("%1$d Spiele")});
        const auto zh =
            writeTable(dir_.path(), "s/values-zh-rTW/t", {LanguageQualifier{"zh"}, resources::RegionQualifier{"TW"}},
                       {"string|greeting|" + resources::encodeBase64("你好 %1$s, %2$d")});
        // With no qualifiers this table is the fallback for languages that have no table of their
        // own. Its last entry holds two raw bytes where the others hold Base64, so decoding it has
        // to fail.
        const auto en = writeTable(dir_.path(), "s/values/t", {},
                                   {"string|greeting|" + resources::encodeBase64("Hello %1$s, %2$d"),
                                    "plurals|games|one:" + resources::encodeBase64("%1$d game") +
                                        ",other:" + resources::encodeBase64("%1$d games"),
                                    "string|broken|" + std::string("\xff\xfe")});
        greeting_ = {"string:greeting", {zh[0], de[0], en[0]}, "greeting"};
        games_ = {"plurals:games", {de[1], en[1]}, "games"};
        broken_ = {"string:broken", {en[2]}, "broken"};
        // The callback writes to logged_, which is declared before lookup_ and so is destroyed
        // after it.
        lookup_ = std::make_shared<resources::ResourceLookup>(
            std::make_shared<platform::files::PosixFileSystem>(), dir_.path(),
            [this](std::string_view message) { logged_.emplace_back(message); });
    }

    // Composes texts under the given environment and returns them, named.
    std::map<std::string, std::string> composeIn(const resources::ResourceEnvironment& environment,
                                                 bool withLookup = true) {
        std::map<std::string, std::string> shown;
        test::ComposeTester tester;
        tester.setContent([&] {
            // The list is built inside the content because it is moved into the provider; another
            // composition would need a fresh one.
            std::vector<runtime::detail::ProvidedLocal> locals{LocalResourceEnvironment.provides(environment)};
            if (withLookup)
                locals.push_back(LocalResourceLookup.provides(lookup_));
            runtime::CompositionLocalProvider(std::move(locals), [&] {
                // The key "stored" asks for the same resource without arguments, to show that the
                // placeholders then stay as written. For the plurals the first number chooses the
                // form and the second fills %1$d.
                shown["greeting"] = stringResource(greeting_, "Ana", 3);
                shown["stored"] = stringResource(greeting_);
                shown["one"] = pluralStringResource(games_, 1, 1);
                shown["many"] = pluralStringResource(games_, 7, 7);
                shown["broken"] = stringResource(broken_);
            });
        });
        return shown;
    }

    testing::TempDir dir_;
    std::vector<std::string> logged_;
    std::shared_ptr<resources::ResourceLookup> lookup_;
    resources::TextResource greeting_, broken_;
    resources::PluralResource games_;
};

TEST_F(StringResourcesTest, TextsFollowTheEnvironmentLocalWithArgumentsAndPlurals) {
    // There is no Austrian table, so de-AT falls back to the plain German one. Further down, zh-HK
    // reaches the zh-rTW table, and Italian, which has no table, ends at the unqualified one.
    auto de = composeIn(resources::environmentForTag("de-AT"));
    EXPECT_EQ(de["greeting"], "Hallo Ana, 3");
    EXPECT_EQ(de["stored"], "Hallo %1$s, %2$d");
    EXPECT_EQ(de["one"], "1 Spiel");
    EXPECT_EQ(de["many"], "7 Spiele");
    auto hk = composeIn(resources::environmentForTag("zh-HK"));
    EXPECT_EQ(hk["greeting"], "你好 Ana, 3");
    auto it = composeIn(resources::environmentForTag("it"));
    EXPECT_EQ(it["greeting"], "Hello Ana, 3");
    EXPECT_EQ(it["many"], "7 games");
}

TEST_F(StringResourcesTest, ADamagedEntryOrAMissingLookupShowsTheKeyWithoutThrowing) {
    auto shown = composeIn(resources::environmentForTag("en"));
    EXPECT_EQ(shown["broken"], "broken");
    EXPECT_FALSE(logged_.empty());
    // Without a provided lookup nothing can be read, so strings and plurals alike show their key.
    auto bare = composeIn(resources::environmentForTag("en"), false);
    EXPECT_EQ(bare["greeting"], "greeting");
    EXPECT_EQ(bare["one"], "games");
}

TEST(SystemLanguageTest, ThePreferredLanguageComesFromTheFirstSetVariable) {
    struct Case {
        std::map<std::string, std::string> variables;
        const char* tag;
        const char* language;
        const char* region;
    };
    // The rows fix the precedence LANGUAGE, LC_ALL, LC_MESSAGES, LANG. LANGUAGE is a
    // colon-separated list whose first non-empty part counts, so ":ja:de" gives ja, while an empty
    // value or a lone ":" passes on to the next variable. With nothing set the tag is en.
    const std::vector<Case> cases{
        {{}, "en", "en", ""},
        {{{"LANG", "C"}}, "C", "en", ""},
        {{{"LANG", "POSIX"}}, "POSIX", "en", ""},
        {{{"LANG", "de_AT.UTF-8"}}, "de_AT.UTF-8", "de", "AT"},
        {{{"LC_MESSAGES", "pt_BR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "pt_BR.UTF-8", "pt", "BR"},
        {{{"LC_ALL", "fr_FR"}, {"LC_MESSAGES", "de_DE"}}, "fr_FR", "fr", "FR"},
        {{{"LANGUAGE", "zh_HK:en"}, {"LC_ALL", "fr_FR"}}, "zh_HK", "zh", "TW"},
        {{{"LANGUAGE", ""}, {"LANG", "zh_SG.UTF-8"}}, "zh_SG.UTF-8", "zh", "CN"},
        {{{"LANGUAGE", ":ja:de"}, {"LANG", "ko_KR"}}, "ja", "ja", ""},
        {{{"LANGUAGE", ":"}, {"LANG", "ko_KR"}}, "ko_KR", "ko", "KR"},
    };
    for (const Case& c : cases) {
        // Returns null for an unset variable, as getenv does, which keeps unset apart from set but
        // empty. The pointers belong to the map in the case and stay valid for the whole loop.
        const EnvironmentReader read = [&](const char* name) -> const char* {
            auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(preferredLanguageTag(read), c.tag);
        // The tag keeps its raw form, encoding suffix included; the environment is what normalises
        // it: C and POSIX become en, and Chinese regions fold into TW or CN.
        const auto environment = systemResourceEnvironment(read);
        EXPECT_EQ(environment.language, c.language) << c.tag;
        EXPECT_EQ(environment.region, c.region) << c.tag;
    }
}

}  // namespace
}  // namespace orv::ui::foundation
