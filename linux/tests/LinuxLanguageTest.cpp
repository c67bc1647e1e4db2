// The app language: what apply() publishes, the system's preferred language, and the composable that runs the
// content in a language.
#include "linux/ApplyLinuxLanguage.hpp"
#include "linux/LinuxLanguage.hpp"

#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/test/ComposeTester.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv::linux {
namespace {

using platform::concurrent::MainDispatcher;

EnvironmentLookup environmentOf(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
}

TEST(LinuxLanguageTest, PreferredLanguageIsTheFirstSystemLanguageAsATag) {
    const struct {
        std::map<std::string, std::string> environment;
        std::string preferred;
    } cases[] = {
        {{}, "en"},
        {{{"LANG", "C"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "de_AT.UTF-8@euro"}}, "de-AT"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "pt_BR"}}, "pt-BR"},
        {{{"LANGUAGE", "fr:de"}, {"LANG", "ja_JP.UTF-8"}}, "fr"},
        {{{"LANGUAGE", ""}, {"LC_ALL", "zh_TW.UTF-8"}}, "zh-TW"},
    };
    for (const auto& c : cases) {
        LinuxLanguage language(environmentOf(c.environment));
        EXPECT_EQ(language.preferred(), c.preferred);
        EXPECT_EQ(language.language().value(), c.preferred) << "the first value is the preferred language";
    }
}

TEST(LinuxLanguageTest, ApplyPublishesTheTrimmedCodeOnceAndBlankMeansTheSystemLanguage) {
    auto main = MainDispatcher::forTests();
    LinuxLanguage language(environmentOf({{"LANG", "de_DE.UTF-8"}}));
    std::vector<std::string> seen;
    auto subscription = language.language().collect(main, [&](const std::string& code) { seen.push_back(code); });
    main->runUntilIdle();

    language.apply(" ja ");
    main->runUntilIdle();
    language.apply("ja");
    main->runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"de-DE", "ja"})) << "the same code again is nothing new";

    for (const std::optional<std::string>& blank :
         {std::optional<std::string>(""), std::optional<std::string>("   "), std::optional<std::string>("\u3000\t"),
          std::optional<std::string>()}) {
        language.apply("ko");
        language.apply(blank);
        EXPECT_EQ(language.language().value(), "de-DE");
    }
}

TEST(ApplyLinuxLanguageTest, AppliesOnChangesOnlyAndANewCodeDropsWhatWasRemembered) {
    LinuxLanguage language(environmentOf({{"LANG", "ja_JP.UTF-8"}}));
    ui::test::ComposeTester tester;
    ui::runtime::MutableState<std::optional<std::string>> code{std::string("fr")};
    int* counter = nullptr;
    std::string environmentLanguage;
    tester.setContent([&] {
        ApplyLinuxLanguage(language, code.value(), [&] {
            auto& remembered = ui::runtime::remember([] { return 0; });
            counter = &remembered;
            environmentLanguage = ui::foundation::LocalResourceEnvironment.current().language;
        });
    });
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(language.language().value(), "fr");
    EXPECT_EQ(environmentLanguage, "fr");
    *counter = 5;

    // The same code: the remembered counter stays, and nothing is applied again.
    code.setValue(std::string("fr"));
    tester.waitForIdle();
    EXPECT_EQ(*counter, 5);

    code.setValue(std::nullopt);
    tester.waitForIdle();
    EXPECT_EQ(language.language().value(), "ja-JP");
    EXPECT_EQ(environmentLanguage, "ja");
    EXPECT_EQ(*counter, 0) << "the content was composed anew";

    code.setValue(std::string("de"));
    tester.waitForIdle();
    EXPECT_EQ(environmentLanguage, "de");
    EXPECT_EQ(language.language().value(), "de");
}

}  // namespace
}  // namespace orv::linux
