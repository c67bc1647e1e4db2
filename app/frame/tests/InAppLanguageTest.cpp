#include "app/frame/InAppLanguage.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ui/foundation/StringResources.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::app::frame {
namespace {

TEST(InAppLanguageTest, ANewTagComposesTheContentAnewInItsEnvironmentAndTheSameTagKeepsIt) {
    platform::concurrent::MutableStateFlow<std::string> language(std::string("fr"));
    ui::test::ComposeTester tester;
    int* counter = nullptr;
    ui::resources::ResourceEnvironment seen;
    tester.setContent([&] {
        InAppLanguage(language, [&] {
            auto& remembered = ui::runtime::remember([] { return 0; });
            counter = &remembered;
            seen = ui::foundation::LocalResourceEnvironment.current();
        });
    });
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(seen.language, "fr");
    *counter = 5;

    language.setValue("fr");
    tester.waitForIdle();
    EXPECT_EQ(*counter, 5) << "the same tag: what was remembered stays";

    language.setValue("ja-JP");
    tester.waitForIdle();
    EXPECT_EQ(seen.language, "ja");
    EXPECT_EQ(seen.region, "JP");
    EXPECT_EQ(*counter, 0) << "the content was composed anew";

    language.setValue("zh_HK.UTF-8");
    tester.waitForIdle();
    EXPECT_EQ(seen.language, "zh");
    EXPECT_EQ(seen.region, "TW");
}

}  // namespace
}  // namespace orv::app::frame
