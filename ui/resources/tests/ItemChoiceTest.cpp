/*
 * Checks which item of a table is chosen for an environment, and that a tag read into an
 * environment comes back in its normalised form. Most tests build the environment with
 * environmentForTag and so cover normalisation and choice together; one fills the fields by hand
 * to show the choice alone. Within a table the path tells the items apart, since offset and size
 * are the same throughout.
 */
#include "ui/resources/ItemChoice.hpp"
#include "ui/resources/ResourceError.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::ui::resources {
namespace {

// The nine items every translated key has, in the generated order (default last).
std::vector<LocaleEntry> nineItems() {
    std::vector<LocaleEntry> items;
    for (const char* language : {"de", "es", "fr", "ja", "ko", "pt"}) {
        items.push_back({{LanguageQualifier{language}}, std::string("values-") + language, 10, 20});
    }
    // The Chinese items carry a language and a region, unlike the six above, so an environment
    // must match both to get one of them.
    items.push_back({{LanguageQualifier{"zh"}, RegionQualifier{"CN"}}, "values-zh-rCN", 10, 20});
    items.push_back({{LanguageQualifier{"zh"}, RegionQualifier{"TW"}}, "values-zh-rTW", 10, 20});
    items.push_back({{}, "values", 10, 20});
    return items;
}

// Runs tags through normalisation and choice. Chinese tags without CN or TW still end at one of
// the two Chinese items: HK and MO at TW, SG and bare "zh" at CN. English, a language without an
// item ("it") and tags that name no language end at the default.
TEST(ItemChoiceTest, TagsChooseTheirLanguageFileAfterChineseNormalisation) {
    struct Case {
        const char* tag;
        const char* path;
    };
    const std::vector<Case> cases{
        {"de", "values-de"},
        {"de-AT", "values-de"},
        {"de-CH", "values-de"},
        {"pt-BR", "values-pt"},
        {"pt-PT", "values-pt"},
        {"zh-Hans-CN", "values-zh-rCN"},
        {"zh-CN", "values-zh-rCN"},
        {"zh-Hant-TW", "values-zh-rTW"},
        {"zh-TW", "values-zh-rTW"},
        {"zh-Hant-HK", "values-zh-rTW"},
        {"zh-MO", "values-zh-rTW"},
        {"zh-Hans", "values-zh-rCN"},
        {"zh-Hans-SG", "values-zh-rCN"},
        {"zh", "values-zh-rCN"},
        {"en", "values"},
        {"en-GB", "values"},
        {"it", "values"},
        {"", "values"},
        {"C", "values"},
        {"de_AT.UTF-8", "values-de"},
        {"ja-JP", "values-ja"},
        {"zh_TW.UTF-8", "values-zh-rTW"},
        {"zh_CN", "values-zh-rCN"},
        {"pt_BR", "values-pt"},
        {"x", "values"},
    };
    const std::vector<LocaleEntry> items = nineItems();
    for (const Case& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, and the streamed tag tells which case
        // failed.
        EXPECT_EQ(chooseItem("string:k", items, environmentForTag(c.tag)).path, c.path) << c.tag;
    }
}

// Every way a locale reaches the app (a BCP 47 tag, a POSIX name, the settings' stored tag) gives one tag back.
TEST(ItemChoiceTest, AnEnvironmentGivesTheTagItWasReadFrom) {
    // The way back is not always the identity: encoding and modifier are dropped, letter case and
    // separators are put right, and zh_Hant_HK returns as zh-TW because the script is folded into
    // the region. Input without a usable language returns as "en".
    const struct {
        const char* tag;
        const char* back;
    } cases[] = {
        {"de", "de"},
        {"de_AT.UTF-8@euro", "de-AT"},
        {" pt_br ", "pt-BR"},
        {"sr-latn-rs", "sr-Latn-RS"},
        {"zh_Hant_HK", "zh-TW"},
        {"zh-Hans", "zh-CN"},
        {"zh", "zh-CN"},
        {"en-GB", "en-GB"},
        {"C.UTF-8", "en"},
        {"POSIX", "en"},
        {"", "en"},
        {"1234", "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageTagOf(environmentForTag(c.tag)), c.back) << c.tag;
}

// Fills the fields directly, past the normaliser. With no region, or with HK, neither Chinese item
// matches both of its qualifiers, so the default is chosen. The script does not stand in for a
// region, nor does it prevent the match for TW.
TEST(ItemChoiceTest, WithoutNormalisationChineseOutsideCnAndTwGetsTheDefault) {
    const std::vector<LocaleEntry> items = nineItems();
    EXPECT_EQ(chooseItem("string:k", items, {.language = "zh", .script = "Hans"}).path, "values");
    EXPECT_EQ(chooseItem("string:k", items, {.language = "zh", .script = "Hant", .region = "HK"}).path, "values");
    EXPECT_EQ(chooseItem("string:k", items, {.language = "zh", .script = "Hant", .region = "TW"}).path,
              "values-zh-rTW");
}

TEST(ItemChoiceTest, DefaultOnlyKeyResolvesToTheDefaultInEveryLanguage) {
    const std::vector<LocaleEntry> items{{{}, "values", 10, 20}};
    for (const char* tag : {"de", "ja", "zh-TW", "zh-CN", "ko", "en-GB"}) {
        EXPECT_EQ(chooseItem("string:font_sample", items, environmentForTag(tag)).path, "values") << tag;
    }
}

TEST(ItemChoiceTest, TablesWithoutOrWithTwoCandidatesAreErrorsNamingTheId) {
    // A table without a default: for French the German item does not match and there is nothing to
    // fall back to.
    const std::vector<LocaleEntry> none{{{LanguageQualifier{"de"}}, "values-de", 10, 20}};
    try {
        chooseItem("string:broken", none, environmentForTag("fr"));
        // Reached when chooseItem did not throw; without it the test would pass although no error
        // was raised.
        FAIL();
    } catch (const ResourceError& error) {
        EXPECT_NE(std::string(error.what()).find("string:broken"), std::string::npos);
    }
    // Two items without qualifiers fit equally well. The choice must refuse the tie and not take
    // the first by table order.
    const std::vector<LocaleEntry> twice{{{}, "a", 10, 20}, {{}, "b", 10, 20}};
    EXPECT_THROW(chooseItem("string:twice", twice, environmentForTag("en")), ResourceError);
}

}  // namespace
}  // namespace orv::ui::resources
