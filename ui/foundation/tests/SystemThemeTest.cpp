/*
 * Checks that a composition reading the dark theme runs again when the harness changes it, and is
 * left alone when the value is the same or no longer read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/foundation/SystemTheme.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::foundation {
namespace {

using test::ComposeTester;

TEST(SystemThemeTest, theDarkAppearanceFollowsTheHarnessAndRecomposesOnlyWhenRead) {
    ComposeTester tester;
    runtime::MutableState<bool> reads(true);
    std::vector<bool> seen;
    tester.setContent([&] {
        if (reads.value())
            seen.push_back(foundation::isSystemInDarkTheme());
    });
    EXPECT_EQ(seen, std::vector<bool>{false});  // light until the host says otherwise
    tester.setSystemDarkTheme(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    tester.setSystemDarkTheme(true);  // unchanged: nothing recomposes
    EXPECT_EQ(seen.size(), 2u);

    reads.setValue(false);
    // The recomposition caused by dropping the read must finish before the count is taken, or it
    // would be counted against the theme change below.
    tester.waitForIdle();
    auto recompositions = tester.recompositionCount();
    tester.setSystemDarkTheme(false);  // nobody reads it now
    EXPECT_EQ(tester.recompositionCount(), recompositions);
}

}  // namespace
}  // namespace orv::ui::foundation
