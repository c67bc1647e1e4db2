#include "core/catalog/ArtworkRegions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalog/CatalogNames.hpp"

namespace orv::core::catalog {
namespace {

std::optional<std::string> artworkFor(const std::string& language, const std::optional<std::string>& encoded) {
    return CatalogNames(language).artwork(encoded);
}

std::string encoded(const std::map<std::string, std::string>& pictures) {
    return *ArtworkRegions::encode(pictures);
}

struct StepCase {
    std::map<std::string, std::string> pictures;
    std::vector<std::string> languages;
    std::string expected;
};

TEST(ArtworkRegionsTest, EachLanguageWalksItsStepsThenTheFallbacks) {
    const std::map<std::string, std::string> eujpna{{"eu", "E"}, {"jp", "J"}, {"na", "N"}};
    const std::vector<StepCase> cases{
        {eujpna, {"ja", "ko", "zh", "zh-Hant-TW"}, "J"},
        {eujpna, {"en", "en-GB", "", "en_us"}, "N"},
        {eujpna, {"de", "fr", "pt-BR"}, "E"},
        {{{"eu-de", "D"}, {"eu-fr", "F"}}, {"it"}, "D"},
        {{{"eu-de", "D"}, {"eu-fr", "F"}}, {"fr", "fr-CA"}, "F"},
        {{{"eu-en", "G"}, {"eu-fr", "F"}}, {"de"}, "F"},
        {{{"eu-en", "G"}, {"na", "N"}}, {"en-AU", "en-ie", "en-NZ"}, "G"},
        {{{"eu-en", "G"}, {"na", "N"}}, {"en-US", "ja"}, "N"},
        {{{"eu-en", "G"}, {"na", "N"}}, {"de"}, "G"},
        {{{"eu", "E"}, {"eu-de", "D"}, {"eu-fr", "F"}}, {"ja", "es"}, "E"},
        {{{"kr", "K"}, {"zh", "Z"}}, {"en", "de"}, "K"},
        {{{"kr", "K"}, {"zh", "Z"}}, {"zh-CN"}, "Z"},
        {{{"kr", "K"}, {"jp", "J"}}, {"ko-KR"}, "K"},
        {{{"p", "P"}, {"q", "Q"}}, {"ja", "en", "de"}, "P"},
        {{{"", "U"}, {"jp", "J"}}, {"en", "de", "ja"}, "J"},
        {{{"", "U"}, {"kr", "K"}}, {"en"}, "U"},
    };
    for (const StepCase& c : cases) {
        for (const std::string& language : c.languages) {
            EXPECT_EQ(artworkFor(language, encoded(c.pictures)), c.expected)
                << "[" << language << "] " << encoded(c.pictures);
        }
    }
}

TEST(ArtworkRegionsTest, DecodingToleratesLooseText) {
    EXPECT_EQ(artworkFor("en", std::nullopt), std::nullopt);
    EXPECT_EQ(artworkFor("en", ""), std::nullopt);
    for (std::string language : {"en", "ja", "de"})
        EXPECT_EQ(artworkFor(language, "asset:art/a.png"), "asset:art/a.png");
    EXPECT_EQ(artworkFor("en", "na\tN\tsecond"), "N\tsecond");
    EXPECT_EQ(artworkFor("ja", "na\tN\r\njp\tJ"), "J");
    EXPECT_EQ(artworkFor("ja", "na\tN\rjp\tJ\njunk"), "J");
    EXPECT_EQ(artworkFor("en", "na\tOld\nna\tNew"), "New");
    EXPECT_EQ(artworkFor("en", "junk\n\t"), "");  // the only entry is an unregioned one with an empty location
}

TEST(ArtworkRegionsTest, EncodeSortsLinesAndKeepsALoneUnregionedPictureBare) {
    EXPECT_EQ(ArtworkRegions::encode({}), std::nullopt);
    EXPECT_EQ(ArtworkRegions::encode({{"", "fetched:a.png"}}), "fetched:a.png");
    EXPECT_EQ(ArtworkRegions::encode({{"jp", "J"}}), "jp\tJ");
    const std::string both = encoded({{"jp", "J"}, {"", "U"}});
    EXPECT_EQ(both, "\tU\njp\tJ");
    EXPECT_EQ(artworkFor("ja", both), "J");
    EXPECT_EQ(artworkFor("fr", encoded({{"", "U"}, {"zz", "Z"}})), "U");
    // UTF-16 order: a code past U+FFFF sorts before one in U+E000..U+FFFF.
    EXPECT_EQ(encoded({{"\uff41", "A"}, {"\U0001F600", "B"}}), "\U0001F600\tB\n\uff41\tA");
}

TEST(ArtworkRegionsTest, SplitCutsAtTheFirstDot) {
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(ArtworkRegions::split("smb.eu-en"), (Pair{"smb", "eu-en"}));
    EXPECT_EQ(ArtworkRegions::split("smb"), (Pair{"smb", ""}));
    EXPECT_EQ(ArtworkRegions::split("a.b.c"), (Pair{"a", "b.c"}));
    EXPECT_EQ(ArtworkRegions::split(".jp"), (Pair{"", "jp"}));
}

TEST(ArtworkRegionsTest, EuropeOtherTakesEveryEuropeanCodeButEnglish) {
    const ArtworkRegions::Step other = ArtworkRegions::EuropeOther{};
    EXPECT_TRUE(ArtworkRegions::matches(other, "eu"));
    EXPECT_TRUE(ArtworkRegions::matches(other, "eu-de"));
    EXPECT_FALSE(ArtworkRegions::matches(other, "eu-en"));
    EXPECT_FALSE(ArtworkRegions::matches(other, "europe"));
    EXPECT_FALSE(ArtworkRegions::matches(other, "na"));
    EXPECT_TRUE(ArtworkRegions::matches(ArtworkRegions::Exactly{"jp"}, "jp"));
    EXPECT_FALSE(ArtworkRegions::matches(ArtworkRegions::Exactly{"jp"}, "jp-x"));
}

}  // namespace
}  // namespace orv::core::catalog
