/*
 * Clicks a box twice through the tester and checks that each click leaves one LONG_PRESS in the
 * tester's record, repeats included.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/input/Clickable.hpp"
#include "ui/input/HapticFeedback.hpp"
#include "ui/layout/Box.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::input {
namespace {

using namespace unit::literals;
using layout::Modifier;
using test::ComposeTester;

TEST(HapticFeedbackTest, theHarnessRecordsOneLongPressPerCall) {
    ComposeTester tester({.width = 20, .height = 20});
    tester.setContent([] {
        // Read while composing and captured by value, because the click handler runs after the
        // content lambda has returned.
        HapticFeedback* haptics = LocalHapticFeedback.current();
        layout::Box(Modifier().size(10_dp).testTag("row").then(
            clickable([haptics] { haptics->performHapticFeedback(HapticFeedbackType::LONG_PRESS); })));
    });
    // Composing alone must record nothing, so both entries checked below come from the clicks.
    EXPECT_TRUE(tester.hapticFeedback().performed().empty());
    tester.performClick(tester.onNode(semantics::hasTestTag("row")));
    tester.performClick(tester.onNode(semantics::hasTestTag("row")));
    EXPECT_EQ(tester.hapticFeedback().performed(),
              (std::vector<HapticFeedbackType>{HapticFeedbackType::LONG_PRESS, HapticFeedbackType::LONG_PRESS}));
}

}  // namespace
}  // namespace orv::ui::input
