#include "core/localization/AppLanguage.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/resources/ResourceEnvironment.hpp"

namespace orv::core::localization {
namespace {

using L = AppLanguage;

TEST(AppLanguageTest, TagsMapToTheirLanguage) {
    struct Case {
        std::optional<std::string_view> tag;
        std::optional<AppLanguage> expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \t\u3000", std::nullopt},
        {"-_", std::nullopt},
        {"--__-", std::nullopt},
        {"it", std::nullopt},
        {"en-US", L::ENGLISH},
        {"en", L::ENGLISH},
        {"EN", L::ENGLISH},
        {" en-GB\n", L::ENGLISH_UK},
        {"en_gb", L::ENGLISH_UK},
        {"en-Latn-GB", L::ENGLISH_UK},
        {"zh", L::CHINESE_SIMPLIFIED},
        {"zh-Hans-CN", L::CHINESE_SIMPLIFIED},
        {"zh-SG", L::CHINESE_SIMPLIFIED},
        {"zh-HK", L::CHINESE_TRADITIONAL},
        {"zh-MO", L::CHINESE_TRADITIONAL},
        {"zh-Hant", L::CHINESE_TRADITIONAL},
        {"ZH_hant_TW", L::CHINESE_TRADITIONAL},
        {"zh-TW", L::CHINESE_TRADITIONAL},
        {"ja-JP", L::JAPANESE},
        {"ko-KR", L::KOREAN},
        {"de-AT", L::GERMAN},
        {"es-419", L::SPANISH},
        {"pt-BR", L::PORTUGUESE},
        {"fr-CA", L::FRENCH},
        {"-de--CH-", L::GERMAN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fromTag(c.tag), c.expected) << (c.tag ? std::string(*c.tag) : "no tag");
    }
}

TEST(AppLanguageTest, EveryEntryHasItsOwnTagAndName) {
    std::set<std::string_view> tags;
    std::set<std::string_view> names;
    for (const AppLanguage language : APP_LANGUAGES) {
        EXPECT_EQ(fromTag(tag(language)), language) << name(language);
        tags.insert(tag(language));
        names.insert(nativeName(language));
    }
    EXPECT_EQ(tags.size(), APP_LANGUAGES.size());
    EXPECT_EQ(names.size(), APP_LANGUAGES.size());
    EXPECT_EQ(APP_LANGUAGES.front(), L::ENGLISH);
    EXPECT_EQ(tag(L::CHINESE_TRADITIONAL), "zh-TW");
    EXPECT_EQ(nativeName(L::CHINESE_TRADITIONAL), "繁體中文");
    EXPECT_EQ(nativeName(L::ENGLISH_UK), "English (UK)");
    EXPECT_EQ(name(L::PORTUGUESE), "PORTUGUESE");
}

// A Chinese user who picks a language gets the table the resource lookup picks for the same tag.
TEST(AppLanguageTest, ChineseTagsAgreeWithTheResourceLookup) {
    for (const char* chinese :
         {"zh", "zh-CN", "zh-SG", "zh-Hans", "zh-Hans-CN", "zh-Hans-HK", "zh-Hans-TW", "zh-HK", "zh-MO", "zh-TW",
          "zh-Hant", "zh-Hant-CN", "zh-Hant-HK", "zh_TW", "zh_Hant_TW", "ZH-hant-tw"}) {
        const ui::resources::ResourceEnvironment environment = ui::resources::environmentForTag(chinese);
        ASSERT_EQ(environment.language, "zh") << chinese;
        const AppLanguage expected = environment.region == "TW" ? L::CHINESE_TRADITIONAL : L::CHINESE_SIMPLIFIED;
        EXPECT_EQ(fromTag(chinese), expected) << chinese;
    }
}

}  // namespace
}  // namespace orv::core::localization
