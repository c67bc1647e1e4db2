#include "app/frame/InAppLanguage.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SaveableStateHolder.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::app::frame {
namespace {

TEST(InAppLanguageTest, ANewTagComposesTheContentAnewInItsEnvironmentKeepingWhatIsSaveableAndTheSameTagKeepsIt) {
    platform::concurrent::MutableStateFlow<std::string> language(std::string("fr"));
    ui::test::ComposeTester tester;
    int* counter = nullptr;
    int* saved = nullptr;  // as a scroll position is kept
    ui::resources::ResourceEnvironment seen;
    tester.setContent([&] {
        InAppLanguage(language, [&] {
            auto& remembered = ui::runtime::remember([] { return 0; });
            counter = &remembered;
            saved = &ui::runtime::rememberSaveable([] { return 0; });
            seen = ui::foundation::LocalResourceEnvironment.current();
        });
    });
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(seen.language, "fr");
    *counter = 5;
    *saved = 7;

    language.setValue("fr");
    tester.waitForIdle();
    EXPECT_EQ(*counter, 5) << "the same tag: what was remembered stays";

    language.setValue("ja-JP");
    tester.waitForIdle();
    EXPECT_EQ(seen.language, "ja");
    EXPECT_EQ(seen.region, "JP");
    EXPECT_EQ(*counter, 0) << "the content was composed anew";
    EXPECT_EQ(*saved, 7) << "what is saveable is handed to the new content";

    language.setValue("zh_HK.UTF-8");
    tester.waitForIdle();
    EXPECT_EQ(seen.language, "zh");
    EXPECT_EQ(seen.region, "TW");
    EXPECT_EQ(*saved, 7) << "and again at the next change";
}

// A screen of the back stack (its own saved state, as a navigation entry has) keeps where its page was scrolled.
TEST(InAppLanguageTest, AScreensScrollPositionSurvivesANewTag) {
    platform::concurrent::MutableStateFlow<std::string> language(std::string("en"));
    ui::test::ComposeTester tester({.width = 100, .height = 100});
    std::optional<ui::scroll::ScrollState> seen;
    tester.setContent([&] {
        InAppLanguage(language, [&] {
            const ui::runtime::SaveableStateHolder entries = ui::runtime::rememberSaveableStateHolder();
            entries.SaveableStateProvider("settings", [&] {
                const ui::scroll::ScrollState scroll = ui::scroll::rememberScrollState();
                seen = scroll;
                ui::layout::Column(ui::layout::Modifier().fillMaxSize().then(ui::scroll::verticalScroll(scroll)), [] {
                    ui::layout::Box(ui::layout::Modifier().size(ui::unit::Dp{100}, ui::unit::Dp{1000}));
                });
            });
        });
    });
    ASSERT_TRUE(seen);
    seen->scrollTo(300);
    tester.waitForIdle();
    ASSERT_EQ(seen->value(), 300);
    language.setValue("ja");
    tester.waitForIdle();
    EXPECT_EQ(seen->value(), 300);
}

}  // namespace
}  // namespace orv::app::frame
