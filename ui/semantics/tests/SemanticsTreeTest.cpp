#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::semantics {
namespace {

using namespace unit::literals;
using layout::Box;
using layout::Modifier;
using layout::Role;
using layout::SemanticsConfiguration;
using test::ComposeTester;

Modifier described(std::string description) {
    return Modifier().semantics([description](SemanticsConfiguration& c) { c.contentDescription = description; });
}

TEST(SemanticsTreeTest, nodesAreFoundByDescriptionTagAndRole) {
    ComposeTester tester({.width = 40, .height = 40});
    tester.setContent([&] {
        layout::Column(Modifier(), [&] {
            Box(Modifier().size(10_dp).then(described("Shuffle")).testTag("shuffle"));
            Box(Modifier().size(10_dp).testTag("play").then(input::clickable([] {}, {.role = Role::BUTTON})));
            Box(Modifier().size(10_dp).then(input::selectable(true, [] {}, {.role = Role::TAB})));
        });
    });
    auto shuffle = tester.onNodeWithContentDescription("Shuffle");
    EXPECT_EQ(shuffle.config.testTag, "shuffle");
    EXPECT_EQ(shuffle.boundsInRoot, (unit::IntRect{0, 0, 10, 10}));
    auto play = tester.onNode(hasTestTag("play"));
    EXPECT_EQ(play.config.role, Role::BUTTON);
    EXPECT_EQ(play.boundsInRoot, (unit::IntRect{0, 10, 10, 20}));
    EXPECT_EQ(tester.onNode(hasRole(Role::TAB) && isSelected()).boundsInRoot, (unit::IntRect{0, 20, 10, 30}));
    EXPECT_EQ(tester.onAllNodes(hasClickAction()).size(), 2u);
    EXPECT_THROW(tester.onNode(hasRole(Role::CHECKBOX)), std::runtime_error);
    EXPECT_THROW(tester.onNode(hasClickAction()), std::runtime_error);
}

TEST(SemanticsTreeTest, aClickableMergesItsDescendantsButNotNestedClickablesOrHiddenOnes) {
    ComposeTester tester({.width = 40, .height = 40});
    int clicks = 0, nestedClicks = 0;
    tester.setContent([&] {
        Box(Modifier().size(40_dp).testTag("card").then(input::clickable([&] { ++clicks; }, {.role = Role::BUTTON})),
            [&] {
                layout::Column(Modifier(), [&] {
                    Box(Modifier().size(10_dp).then(described("Title")));
                    Box(Modifier().size(10_dp), [&] { Box(Modifier().size(5_dp).then(described("Subtitle"))); });
                    Box(Modifier().size(10_dp).then(described("Decoration")).semantics([](SemanticsConfiguration& c) {
                        c.hidden = true;
                    }));
                    Box(Modifier().size(10_dp).then(described("Favourite")).then(input::clickable([&] {
                        ++nestedClicks;
                    })));
                });
            });
    });
    auto card = tester.onNode(hasTestTag("card"));
    EXPECT_EQ(card.contentDescriptions, (std::vector<std::string>{"Title", "Subtitle"}));
    EXPECT_EQ(tester.onNodeWithContentDescription("Subtitle").config.testTag, "card");
    EXPECT_THROW(tester.onNodeWithContentDescription("Decoration"), std::runtime_error);
    auto favourite = tester.onNodeWithContentDescription("Favourite");
    EXPECT_EQ(favourite.boundsInRoot, (unit::IntRect{0, 30, 10, 40}));
    // The merged card lists the nested clickable as a child node.
    ASSERT_EQ(card.children.size(), 1u);
    EXPECT_EQ(tester.semanticsTree()[card.children[0]].contentDescriptions, (std::vector<std::string>{"Favourite"}));
    // Unmerged, every node that says something is its own, hidden ones included.
    EXPECT_EQ(tester.onAllNodes(hasContentDescription("Subtitle"), TreeMode::UNMERGED).front().boundsInRoot,
              (unit::IntRect{0, 10, 5, 15}));
    EXPECT_EQ(tester.onAllNodes(hasContentDescription("Decoration"), TreeMode::UNMERGED).size(), 1u);

    tester.performClick(card);
    tester.performClick(favourite);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(nestedClicks, 1);
    // The merged node's click action clicks too.
    ASSERT_TRUE(card.config.onClick);
    EXPECT_TRUE(card.config.onClick());
    EXPECT_EQ(clicks, 2);
}

TEST(SemanticsTreeTest, progressIsSetThroughTheHarnessWithinItsRange) {
    ComposeTester tester({.width = 40, .height = 10});
    runtime::MutableState<float> volume(2.f);
    tester.setContent([&] {
        float v = volume.value();
        Box(Modifier().size(40_dp, 10_dp).testTag("volume").semantics([v, &volume](SemanticsConfiguration& c) {
            c.progressBarRangeInfo = layout::ProgressBarRangeInfo{v, 0.f, 10.f, 0};
            c.stateDescription = std::to_string(static_cast<int>(v)) + " of 10";
            c.liveRegion = layout::LiveRegionMode::POLITE;
            c.setProgress = [&volume](float target) {
                if (target < 0.f || target > 10.f)
                    return false;
                volume.setValue(target);
                return true;
            };
            c.customActions.push_back({"Mute", [&volume] {
                                           volume.setValue(0.f);
                                           return true;
                                       }});
        }));
    });
    EXPECT_TRUE(tester.performSetProgress(tester.onNode(hasTestTag("volume")), 7.f));
    auto node = tester.onNode(hasTestTag("volume"));
    EXPECT_EQ(node.config.progressBarRangeInfo, (layout::ProgressBarRangeInfo{7.f, 0.f, 10.f, 0}));
    EXPECT_EQ(node.config.stateDescription, "7 of 10");
    EXPECT_FALSE(tester.performSetProgress(node, 11.f));
    EXPECT_EQ(volume.peek(), 7.f);
    EXPECT_TRUE(tester.performCustomAction(node, "Mute"));
    EXPECT_FALSE(tester.performCustomAction(node, "Louder"));
    EXPECT_EQ(tester.onNode(hasTestTag("volume")).config.progressBarRangeInfo->current, 0.f);
}

TEST(SemanticsTreeTest, aDisabledClickableSaysSoAndOffersNoClick) {
    ComposeTester tester({.width = 10, .height = 10});
    tester.setContent([&] {
        Box(Modifier().size(10_dp).testTag("b").then(
            input::clickable([] {}, {.enabled = false, .role = Role::BUTTON})));
    });
    auto node = tester.onNode(hasTestTag("b"));
    EXPECT_TRUE(node.config.disabled);
    EXPECT_FALSE(node.config.onClick);
    EXPECT_TRUE(tester.onAllNodes(isEnabled()).empty());
}

}  // namespace
}  // namespace orv::ui::semantics
