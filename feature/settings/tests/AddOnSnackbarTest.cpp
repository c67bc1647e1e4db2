#include "feature/settings/AddOnSnackbar.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "feature/settings/tests/SettingsFakes.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::feature::settings {
namespace {

using core::addons::AddOnProblem;
using core::addons::AddOnResult;
using design::component::testing::ComponentHost;
using ui::semantics::hasText;
using ui::semantics::TreeMode;

struct AddOnSnackbarTest : ::testing::Test {
    AddOnSnackbarTest() {
        addOns->results_.setValue({});
        host.setContent([this] {
            if (visible.value())
                AddOnSnackbar(addOns);
        });
    }

    void add(AddOnResult result) {
        addOns->results_.update([&](std::vector<AddOnResult> list) {
            list.push_back(result);
            return list;
        });
        host.tester.waitForIdle();
    }
    // The shown notice's texts, none when nothing shows.
    std::vector<std::string> notice() const {
        std::vector<std::string> texts;
        for (const auto& node : host.tester.semanticsTree(TreeMode::UNMERGED)) {
            if (node.config.text)
                texts.push_back(*node.config.text);
        }
        return texts;
    }
    std::optional<ui::layout::LiveRegionMode> liveRegion() const {
        for (const auto& node : host.tester.semanticsTree(TreeMode::UNMERGED)) {
            if (node.config.liveRegion)
                return node.config.liveRegion;
        }
        return std::nullopt;
    }
    void dismiss() { host.tester.performClick(host.tester.onNodeWithContentDescription("Dismiss")); }

    ComponentHost host{{.width = 400, .height = 200, .density = {1}}};
    std::shared_ptr<testing::FakeAddOns> addOns = std::make_shared<testing::FakeAddOns>();
    ui::runtime::MutableState<bool> visible{true};
};

TEST_F(AddOnSnackbarTest, ASuccessShowsFourSecondsAndAFailureEight) {
    EXPECT_TRUE(notice().empty());
    add({.id = "game-boy", .number = 1});
    EXPECT_EQ(notice(), std::vector<std::string>{"Game Boy installed"});
    EXPECT_EQ(liveRegion(), ui::layout::LiveRegionMode::POLITE);
    host.tester.advanceTimeBy(3999);
    EXPECT_EQ(notice(), std::vector<std::string>{"Game Boy installed"});
    host.tester.advanceTimeBy(1);
    EXPECT_TRUE(notice().empty());
    EXPECT_TRUE(addOns->results_.value().empty());

    add({.id = "master-system", .problem = AddOnProblem::NOT_REMOVED, .number = 2, .uninstalled = true});
    EXPECT_EQ(notice(), (std::vector<std::string>{"Master System could not be uninstalled",
                                                  "The pack could not be uninstalled. Try again."}));
    EXPECT_EQ(liveRegion(), ui::layout::LiveRegionMode::ASSERTIVE);
    host.tester.advanceTimeBy(7999);
    EXPECT_FALSE(notice().empty());
    host.tester.advanceTimeBy(1);
    EXPECT_TRUE(notice().empty());
}

TEST_F(AddOnSnackbarTest, WaitingResultsFollowOneAnotherOldestFirstEachWithAFullTime) {
    add({.id = "msx", .number = 1});
    add({.id = "msx", .number = 2});
    add({.id = "pc-engine", .problem = AddOnProblem::CONNECTION, .number = 3});
    EXPECT_EQ(notice(), std::vector<std::string>{"MSX installed"});
    host.tester.advanceTimeBy(1000);
    dismiss();
    // The second of two alike results shows again, with a timer of its own.
    EXPECT_EQ(notice(), std::vector<std::string>{"MSX installed"});
    EXPECT_EQ(addOns->results_.value().front().number, 2);
    host.tester.advanceTimeBy(3999);
    EXPECT_EQ(addOns->results_.value().front().number, 2);
    host.tester.advanceTimeBy(1);
    EXPECT_EQ(notice().front(), "PC Engine / TurboGrafx-16 could not be installed");
}

TEST_F(AddOnSnackbarTest, ANewResultLeavesTheShownOnesTimerAlone) {
    add({.id = "msx", .number = 1});
    host.tester.advanceTimeBy(2000);
    add({.id = "game-gear", .number = 2});
    host.tester.advanceTimeBy(2000);
    EXPECT_EQ(notice(), std::vector<std::string>{"Game Gear installed"});
}

TEST_F(AddOnSnackbarTest, ASnackbarThatLeavesEarlyAcknowledgesNothingAndTheNextTimesItAfresh) {
    add({.id = "msx", .number = 1});
    host.tester.advanceTimeBy(2000);
    visible.setValue(false);
    host.tester.advanceTimeBy(6000);
    EXPECT_EQ(addOns->results_.value().size(), 1u);
    visible.setValue(true);
    host.tester.waitForIdle();
    host.tester.advanceTimeBy(3999);
    EXPECT_EQ(notice(), std::vector<std::string>{"MSX installed"});
    host.tester.advanceTimeBy(1);
    EXPECT_TRUE(notice().empty());
}

}  // namespace
}  // namespace orv::feature::settings
