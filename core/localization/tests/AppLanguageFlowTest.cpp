#include "core/localization/AppLanguageFlow.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"

namespace orv::core::localization {
namespace {

using platform::concurrent::MainDispatcher;
using platform::concurrent::MutableStateFlow;
using preferences::UserPreferences;

TEST(AppLanguageFlowTest, TheStoredPickTrimmedElseTheSystemsLanguage) {
    const struct {
        std::optional<std::string> stored;
        std::string tag;
    } cases[] = {
        {std::nullopt, "ja-JP"}, {"", "ja-JP"},      {" \t", "ja-JP"},   {"\u3000", "ja-JP"},
        {" de ", "de"},          {"zh-TW", "zh-TW"}, {"en-GB", "en-GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appLanguageTag(c.stored, "ja-JP"), c.tag) << c.stored.value_or("(none)");
}

TEST(AppLanguageFlowTest, FollowsThePreferencesWithoutAnyoneDrawingAndTellsOnlyNewTags) {
    auto main = MainDispatcher::forTests();
    MutableStateFlow<std::optional<UserPreferences>> preferences(std::nullopt);
    const AppLanguageFlow flow(preferences, "fr", main);
    EXPECT_EQ(flow.language().value(), "fr") << "before the preferences are read: the system's language";
    EXPECT_EQ(flow.systemLanguage(), "fr");

    std::vector<std::string> seen;
    auto subscription = flow.language().collect(main, [&](const std::string& tag) { seen.push_back(tag); });
    main->runUntilIdle();

    UserPreferences stored;
    preferences.setValue(stored);
    main->runUntilIdle();
    stored.languageTag = "de";
    preferences.setValue(stored);
    main->runUntilIdle();
    EXPECT_EQ(flow.language().value(), "de");
    stored.welcomeShown = !stored.welcomeShown;
    stored.languageTag = " de";
    preferences.setValue(stored);
    main->runUntilIdle();
    stored.languageTag = std::nullopt;
    preferences.setValue(stored);
    main->runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"fr", "de", "fr"})) << "another field or the same tag is nothing new";
}

TEST(AppLanguageFlowTest, PreferencesReadAlreadyGiveTheFirstValue) {
    auto main = MainDispatcher::forTests();
    UserPreferences stored;
    stored.languageTag = "ko";
    MutableStateFlow<std::optional<UserPreferences>> preferences(stored);
    const AppLanguageFlow flow(preferences, "en", main);
    EXPECT_EQ(flow.language().value(), "ko");
}

}  // namespace
}  // namespace orv::core::localization
