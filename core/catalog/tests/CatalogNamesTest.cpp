#include "core/catalog/CatalogNames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::core::catalog {
namespace {

// Rows shaped like the catalog's localization rows.
struct GameLocalization {
    std::string gameId, language, title;
};
struct GameAlias {
    std::string gameId, alias;
};
struct TrackLocalization {
    std::string trackId, language, title;
};
struct ComposerName {
    std::string composerId, language, name;
};

using Strings = std::vector<std::string>;

CatalogNames namesFor(std::string language, std::vector<GameLocalization> games, std::vector<GameAlias> aliases = {},
                      std::vector<TrackLocalization> tracks = {}, std::vector<ComposerName> composers = {}) {
    return CatalogNames(std::move(language), games, aliases, tracks, composers);
}

TEST(CatalogNamesTest, TagOfNormalizesEveryCommonSpelling) {
    struct Case {
        std::string tag, normalized;
    };
    for (const Case& c : std::vector<Case>{
             {"  ZH_hant_TW ", "zh-tw"},
             {"zh-Hans-SG", "zh-cn"},
             {"zh-Hans-HK", "zh-tw"},
             {"zh-MY", "zh-cn"},
             {"zh-MO", "zh-tw"},
             {"ZH", "zh"},
             {"zh-Latn", "zh"},
             {"EN__us", "en-us"},
             {"EN_us", "en-us"},
             {" de ", "de"},
             {"de-AT", "de-at"},
             {"-ja--JP-", "ja-jp"},
             {"", ""},
             {" \t", ""},
             {"--", ""},
         }) {
        EXPECT_EQ(CatalogNames::tagOf(c.tag), c.normalized) << "[" << c.tag << "]";
    }
}

TEST(CatalogNamesTest, PreferredTagsFollowLanguageAndRegion) {
    struct Case {
        std::string language;
        Strings tags;
    };
    for (const Case& c : std::vector<Case>{
             {"de", {"de", "en-gb", "en"}},
             {"de-AT", {"de-at", "de", "en-gb", "en"}},
             {"es_MX", {"es-mx", "es", "en"}},
             {"pt-BR", {"pt-br", "pt", "en"}},
             {"es-419", {"es-419", "es", "en"}},
             {"en-US", {"en-us", "en"}},
             {"en-AU", {"en-au", "en-gb", "en"}},
             {"en-GB", {"en-gb", "en"}},
             {"en", {"en"}},
             {"ja-JP", {"ja-jp", "ja", "en"}},
             {"ko", {"ko", "en"}},
             {"zh-Hant-TW", {"zh-tw", "zh", "zh-cn", "en"}},
             {"zh-Hans-HK", {"zh-tw", "zh", "zh-cn", "en"}},
             {"zh-CN", {"zh-cn", "zh", "zh-tw", "en"}},
             {"zh", {"zh", "zh-tw", "en"}},
             {"", {"en"}},
             {"  ", {"en"}},
         }) {
        EXPECT_EQ(CatalogNames(c.language).preferredTags(), c.tags) << c.language;
    }
}

TEST(CatalogNamesTest, ChooseTakesTheBestTagThenRegionalFormsOfABareTag) {
    // No app language: a Japanese title only joins the alternates.
    CatalogNames::Choice none = namesFor("", {{"g", "ja", "J"}}).game("g", "Default");
    EXPECT_EQ(none.name, "Default");
    EXPECT_EQ(none.alternates, (Strings{"J"}));

    CatalogNames::Choice ja = namesFor("ja", {{"g", "ja-kana", "B"}, {"g", "ja-jp", "A"}}).game("g", "Default");
    EXPECT_EQ(ja.name, "A");  // the smaller language of the regional forms
    EXPECT_EQ(ja.alternates, (Strings{"Default", "B"}));

    EXPECT_EQ(namesFor("en-US", {{"g", "en-us", "X"}}).game("g", "Default").name, "X");
    CatalogNames::Choice gb = namesFor("en-US", {{"g", "en-gb", "Y"}}).game("g", "Default");
    EXPECT_EQ(gb.name, "Default");  // "en" never takes regional forms
    EXPECT_EQ(gb.alternates, (Strings{"Y"}));

    // A regional form of an earlier tag beats an exact match of a later one.
    EXPECT_EQ(namesFor("de", {{"g", "en-gb", "E"}, {"g", "de-at", "D"}}).game("g", "Default").name, "D");
    // A language listed twice: the later row wins.
    EXPECT_EQ(namesFor("fr", {{"g", "fr", "F1"}, {"g", "fr", "F2"}}).game("g", "Default").name, "F2");
}

TEST(CatalogNamesTest, AlternatesHoldEveryOtherNameOnce) {
    const CatalogNames names = namesFor("ja", {{"g", "ja", "Same"}, {"g", "de", "Alias"}, {"g", "fr", "Same"}},
                                        {{"g", "Alias"}, {"g", "Other"}, {"h", "Elsewhere"}});
    CatalogNames::Choice same = names.game("g", "Same");
    EXPECT_EQ(same.name, "Same");
    EXPECT_EQ(same.alternates, (Strings{"Alias", "Other"}));
    CatalogNames::Choice unknown = names.game("x", "Title");
    EXPECT_EQ(unknown.name, "Title");
    EXPECT_TRUE(unknown.alternates.empty());
}

TEST(CatalogNamesTest, TracksAndComposersUseTheirOwnTables) {
    const CatalogNames names = namesFor("ja-JP", {}, {}, {{"t:0", "ja", "Track JA"}},
                                        {{"koji-kondo", "ja", "近藤浩治"}, {"koji-kondo", "en", "Koji Kondo"}});
    CatalogNames::Choice track =
        names.choose(std::optional<std::string>("Overworld"), names.trackLocalizations("t:0"), {});
    EXPECT_EQ(track.name, "Track JA");
    EXPECT_EQ(track.alternates, (Strings{"Overworld"}));
    CatalogNames::Choice untitled = names.choose(std::nullopt, names.trackLocalizations("t:1"), {});
    EXPECT_EQ(untitled.name, std::nullopt);
    EXPECT_TRUE(untitled.alternates.empty());

    CatalogNames::Choice composer = names.composer("koji-kondo", "Koji Kondo");
    EXPECT_EQ(composer.name, "近藤浩治");
    EXPECT_EQ(composer.alternates, (Strings{"Koji Kondo"}));
    EXPECT_EQ(names.game("koji-kondo", "G").name, "G");  // composer rows are not game rows
}

}  // namespace
}  // namespace orv::core::catalog
