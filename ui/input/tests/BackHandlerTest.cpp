#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/input/BackHandler.hpp"
#include "ui/layout/Box.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::input {
namespace {

using test::ComposeTester;

TEST(BackHandlerTest, backReachesThePopupThenTheDialogThenTheNavigationDisplay) {
    ComposeTester tester({.width = 10, .height = 10});
    std::vector<std::string> got;
    runtime::MutableState<bool> popupOpen(true);
    runtime::MutableState<bool> dialogOpen(true);
    runtime::MutableState<bool> innerEnabled(true);
    tester.setContent([&] {
        // The popup is composed first: its layer, not its order, puts it on top.
        if (popupOpen.value())
            BackHandler(
                true,
                [&] {
                    got.push_back("popup");
                    popupOpen.setValue(false);
                },
                BackLayer::POPUP);
        if (dialogOpen.value())
            BackHandler(
                true,
                [&] {
                    got.push_back("dialog");
                    dialogOpen.setValue(false);
                },
                BackLayer::DIALOG);
        BackHandler(true, [&] { got.push_back("outer navigation"); });
        // Registered later (nested content): ahead of the outer one in the same layer while enabled.
        BackHandler(innerEnabled.value(), [&] {
            got.push_back("inner navigation");
            innerEnabled.setValue(false);
        });
    });
    EXPECT_TRUE(tester.pressBack());
    EXPECT_TRUE(tester.pressBack());
    EXPECT_TRUE(tester.pressBack());
    EXPECT_TRUE(tester.pressBack());
    EXPECT_EQ(got, (std::vector<std::string>{"popup", "dialog", "inner navigation", "outer navigation"}));
}

TEST(BackHandlerTest, withoutAnEnabledHandlerBackIsNotTaken) {
    ComposeTester tester({.width = 10, .height = 10});
    int calls = 0;
    runtime::MutableState<bool> shown(true);
    tester.setContent([&] {
        BackHandler(
            false, [&] { ++calls; }, BackLayer::DIALOG);
        if (shown.value())
            BackHandler(true, [&] { ++calls; });
    });
    shown.setValue(false);
    tester.waitForIdle();
    EXPECT_FALSE(tester.backDispatcher().hasEnabledHandler());
    EXPECT_FALSE(tester.pressBack());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace orv::ui::input
