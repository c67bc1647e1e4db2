/*
 * Runs tables of language tags through languageTagSubtags, which splits a tag into lowercase
 * pieces, and normalizedLanguageTag, which brings different spellings of a tag to one form or to
 * an empty string. A failure prints the tag that caused it.
 */
#include "platform/text/LanguageTag.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::platform::text {
namespace {

TEST(LanguageTag, PiecesAreTrimmedLoweredAndNeverEmpty) {
    struct Case {
        std::string tag;
        std::vector<std::string> pieces;
    };
    // Both '-' and '_' split, and a run of them, or one at either end, adds no empty piece:
    // "--en--GB-" gives just en and gb.
    const std::vector<Case> cases = {
        {"", {}},
        {" \t\u3000", {}},
        {"-_-", {}},
        {"de", {"de"}},
        {" ZH_hant-TW\n", {"zh", "hant", "tw"}},
        {"--en--GB-", {"en", "gb"}},
        {"es-419", {"es", "419"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(languageTagSubtags(c.tag), c.pieces) << c.tag;
    }
}

// The one normaliser both the app language and the toolkit's resource lookup read tags through.
TEST(LanguageTag, TagsAreNormalisedAndChineseIsOneOfTwo) {
    struct Case {
        std::string tag;
        std::string normal;
    };
    // Chinese loses its script and ends as zh-CN or zh-TW, while "sr-latn-rs" keeps its script as
    // sr-Latn-RS. What follows '.' or '@' is cut, so "C.UTF-8" ends like "C", as an empty string.
    const std::vector<Case> cases = {
        {"zh", "zh-CN"},
        {"zh-Hans", "zh-CN"},
        {"zh-Hant", "zh-TW"},
        {"zh-TW", "zh-TW"},
        {"zh-HK", "zh-TW"},
        {"zh-MO", "zh-TW"},
        {"zh-CN", "zh-CN"},
        {"zh-Hans-SG", "zh-CN"},
        {"zh_Hant_HK.UTF-8", "zh-TW"},
        {"ZH-tw", "zh-TW"},
        {"pt-BR", "pt-BR"},
        {"en-US", "en-US"},
        {"EN_gb", "en-GB"},
        {"de_AT.UTF-8@euro", "de-AT"},
        {" sr-latn-rs ", "sr-Latn-RS"},
        {"es-419", "es-419"},
        {"ja", "ja"},
        {"", ""},
        {"   ", ""},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"!!garbage", ""},
        {"x", ""},
        {"12-34", ""},
        {"toolonglanguage", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizedLanguageTag(c.tag), c.normal) << c.tag;
    }
}

}  // namespace
}  // namespace orv::platform::text
