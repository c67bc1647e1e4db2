// The artwork pager on the tester's virtual clock, swiped with the mouse.
#include "feature/player/ArtworkPager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::feature::player {
namespace {

using design::component::testing::ComponentHost;
using ui::layout::Modifier;
using ui::unit::Dp;

PlayerUiState at(const std::string& key, bool previous, bool next) {
    PlayerUiState s;
    s.hasTrack = true;
    s.title = key;
    s.trackKey = key;
    s.hasPreviousTrack = previous;
    s.hasNextTrack = next;
    return s;
}

class ArtworkPagerTest : public ::testing::Test {
  protected:
    ComponentHost host{{.width = 320, .height = 300, .density = {1}}};
    std::vector<std::string> sent;
    PlayerIntentSink sink = intentSink([this](const PlayerIntent& i) {
        std::ostringstream text;
        text << i;
        sent.push_back(text.str());
    });
    ui::runtime::MutableState<PlayerUiState> state{at("0:a", true, true)};
    std::shared_ptr<ui::runtime::SaveableStateRegistry> registry =
        std::make_shared<ui::runtime::SaveableStateRegistry>();
    ui::runtime::MutableState<bool> shown{true};

    void SetUp() override {
        host.setContent([this] {
            ui::runtime::CompositionLocalProvider({ui::runtime::LocalSaveableStateRegistry.provides(registry)}, [this] {
                if (shown.value())
                    Artwork(state.value(), sink, Modifier().fillMaxSize());
            });
        });
    }
    // A quick mouse drag across most of the pager: to the next page (left) or the previous one (right).
    void swipe(bool towardsNext) {
        const float from = towardsNext ? 280.f : 40.f;
        const float to = towardsNext ? 40.f : 280.f;
        host.tester.swipe({from, 150.f}, {to, 150.f}, 100);
    }
    // Where the middle picture stands: 0 when the pager rests on it.
    int middleLeft() const { return host.tester.onNodeWithTag("now-playing-artwork").boundsInRoot.left; }
    bool middleShown() const { return !host.tester.onAllNodesWithTag("now-playing-artwork").empty(); }
    // The pager rests on the middle page.
    bool centred() const { return middleShown() && middleLeft() == 0; }
};

TEST_F(ArtworkPagerTest, ASwipeToTheNextSendsOneNextAndTheNewTrackRecentresAtOnce) {
    swipe(true);
    host.tester.advanceTimeBy(500);
    EXPECT_EQ(sent, std::vector<std::string>{"Next"});
    EXPECT_FALSE(centred()) << "resting on the next page";
    host.tester.advanceTimeBy(300);
    state.setValue(at("1:b", true, true));
    host.tester.waitForIdle();
    EXPECT_TRUE(centred()) << "on the middle page at once, without a slide";
    const std::uint64_t draws = host.tester.drawCount();
    host.tester.advanceTimeBy(2'500);
    EXPECT_EQ(host.tester.drawCount(), draws) << "nothing moves at 2,000 ms";
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ArtworkPagerTest, WithoutANewTrackItSlidesBackAfterTheWait) {
    swipe(true);
    host.tester.advanceTimeBy(500);
    ASSERT_EQ(sent, std::vector<std::string>{"Next"});
    // A position update of the same entry is no new track.
    PlayerUiState later = state.value();
    later.positionMs = 1200;
    state.setValue(later);
    host.tester.advanceTimeBy(1'000);
    EXPECT_FALSE(centred()) << "still waiting";
    host.tester.advanceTimeBy(1'500);
    EXPECT_TRUE(centred());
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ArtworkPagerTest, APageWithoutItsNeighbourSendsNothingAndSlidesBackAtOnce) {
    state.setValue(at("0:a", false, true));
    host.tester.waitForIdle();
    swipe(false);
    host.tester.advanceTimeBy(1'000);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(centred());
}

TEST_F(ArtworkPagerTest, AnotherQueueIndexRecentresAndNoNeighboursMeansNoSwipe) {
    state.setValue(at("3:abc", true, true));
    host.tester.waitForIdle();
    swipe(true);
    host.tester.advanceTimeBy(500);
    ASSERT_FALSE(centred());
    state.setValue(at("4:abc", true, true));
    host.tester.waitForIdle();
    EXPECT_TRUE(centred()) << "the same track at another index is another entry";

    state.setValue(at("4:abc", false, false));
    host.tester.waitForIdle();
    swipe(true);
    host.tester.advanceTimeBy(3'000);
    EXPECT_TRUE(centred());
    EXPECT_EQ(sent, std::vector<std::string>{"Next"});
}

TEST_F(ArtworkPagerTest, OnlyTheMiddlePictureIsTaggedWhileTwoPagesShow) {
    host.tester.press({280.f, 150.f});
    host.tester.moveTo({200.f, 150.f});
    host.tester.moveTo({160.f, 150.f});
    EXPECT_EQ(host.tester.onAllNodesWithTag("now-playing-artwork").size(), 1u);
    EXPECT_GT(middleLeft(), -320);
    EXPECT_LT(middleLeft(), 0);
    host.tester.release({160.f, 150.f});
}

TEST_F(ArtworkPagerTest, ScreenRestoredOnASidePageSlidesBackAndSendsNothing) {
    swipe(true);
    host.tester.advanceTimeBy(500);
    ASSERT_EQ(sent, std::vector<std::string>{"Next"});
    auto saved = registry->performSave();
    shown.setValue(false);
    host.tester.waitForIdle();
    registry = std::make_shared<ui::runtime::SaveableStateRegistry>(saved);
    shown.setValue(true);
    host.tester.scene().composition().invalidate(ui::runtime::Phase::COMPOSITION);
    host.tester.waitForIdle();
    host.tester.advanceTimeBy(1'000);
    EXPECT_TRUE(centred());
    EXPECT_EQ(sent, std::vector<std::string>{"Next"}) << "no second skip";
}

TEST(PictureTest, SixteenByFifteenByTheHeightFirst) {
    for (const auto& [width, height] : {std::pair{320, 600}, std::pair{600, 300}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ComponentHost host{{.width = 800, .height = 800, .density = {1}}};
        host.setContent([w = width, h = height] {
            ui::layout::Box(Modifier().size(Dp{float(w)}, Dp{float(h)}),
                            [] { Picture(std::nullopt, Modifier().testTag("picture")); });
        });
        const auto picture = host.tester.onNodeWithTag("picture").boundsInRoot;
        EXPECT_EQ(picture.width(), 320);
        EXPECT_EQ(picture.height(), 300);
    }
}

}  // namespace
}  // namespace orv::feature::player
