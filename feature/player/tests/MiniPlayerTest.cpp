#include "feature/player/MiniPlayer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "design/component/OrvelProgressBar.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "feature/player/PlayerRoutes.hpp"
#include "feature/player/tests/FakePlaybackController.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::feature::player {
namespace {

namespace api = playback::api;
using design::component::testing::ComponentHost;
using testing::FakeController;
using ui::layout::Modifier;

api::PlayerState playing(int count, std::int32_t current, api::RepeatMode repeat = api::RepeatMode::OFF) {
    api::PlayerState s;
    for (int i = 0; i < count; ++i)
        s.queue.push_back({"t" + std::to_string(i), {"Song " + std::to_string(i), "Star Harbor", {}, {}, {}}});
    s.currentIndex = count ? current : -1;
    s.status = api::PlaybackStatus::READY;
    s.playWhenReady = true;
    s.repeatMode = repeat;
    return s;
}

ui::semantics::SemanticsMatcher opensNowPlaying() {
    return {"the track area", [](const ui::semantics::SemanticsNode& n) {
                return n.config.onClickLabel == std::optional<std::string>("Open now playing");
            }};
}

class MiniPlayerTest : public ::testing::Test {
  protected:
    ComponentHost host{{.width = 400, .height = 200, .density = {1}}};
    std::vector<PlayerIntent> sent;
    PlayerIntentSink sink = intentSink([this](const PlayerIntent& i) { sent.push_back(i); });
    ui::runtime::MutableState<PlayerUiState> state{PlayerUiState{}};

    void SetUp() override {
        host.setContent([this] {
            ui::layout::Column([this] {
                const PlayerUiState& shown = state.value();
                MiniPlayer(shown, ui::runtime::State<float>(playedFraction(shown)), sink, Modifier().testTag("mini"));
                ui::layout::Box(Modifier().fillMaxWidth().height(ui::unit::Dp{10}).testTag("below"));
            });
        });
    }
    void show(const api::PlayerState& s) {
        state.setValue(toUiState(s, {}, {}));
        host.tester.waitForIdle();
    }
    float progress() const {
        return host.tester
            .onNode({"the progress bar",
                     [](const ui::semantics::SemanticsNode& n) { return n.config.progressBarRangeInfo.has_value(); }},
                    ui::semantics::TreeMode::UNMERGED)
            .config.progressBarRangeInfo->current;
    }
};

TEST_F(MiniPlayerTest, AnEmptyQueueTakesNoSpaceAndAQueueShowsItsTrack) {
    EXPECT_TRUE(host.tester.onAllNodesWithTag("mini").empty());
    EXPECT_EQ(host.tester.onNodeWithTag("below").boundsInRoot.top, 0);
    show(playing(2, 0));
    EXPECT_NO_THROW(host.boundsOfText("Song 0"));
    EXPECT_NO_THROW(host.boundsOfText("Star Harbor"));
    EXPECT_EQ(host.tester.onNodeWithTag("below").boundsInRoot.top,
              host.tester.onNodeWithTag("mini").boundsInRoot.bottom);

    api::PlayerState noAlbum = playing(2, 0);
    noAlbum.queue[0].metadata.album = std::nullopt;
    show(noAlbum);
    EXPECT_TRUE(
        host.tester.onAllNodes(ui::semantics::hasText("Star Harbor"), ui::semantics::TreeMode::UNMERGED).empty());
    EXPECT_GE(host.tester.onNode(opensNowPlaying()).boundsInRoot.height(), 48);
}

// A track that failed stops the player with its reason: the bar says it in the album's place until the next load.
TEST_F(MiniPlayerTest, AFailedTrackShowsWhyItStoppedInTheAlbumsPlace) {
    api::PlayerState failed = playing(2, 0);
    failed.status = api::PlaybackStatus::IDLE;
    failed.playWhenReady = false;
    failed.error = api::PlaybackError{"The player for this file stopped working (signal SIGSEGV)",
                                      api::FailureKind::PLAYER_STOPPED};
    show(failed);
    const auto reason = host.boundsOfText("The player for this file stopped working.");
    EXPECT_GT(reason.top, host.boundsOfText("Song 0").top);
    EXPECT_TRUE(
        host.tester.onAllNodes(ui::semantics::hasText("Star Harbor"), ui::semantics::TreeMode::UNMERGED).empty());

    show(playing(2, 1));
    EXPECT_TRUE(host.tester
                    .onAllNodes(ui::semantics::hasText("The player for this file stopped working."),
                                ui::semantics::TreeMode::UNMERGED)
                    .empty());
    EXPECT_NO_THROW(host.boundsOfText("Star Harbor"));
}

TEST_F(MiniPlayerTest, TheBarTheButtonsAndTheirIntents) {
    api::PlayerState s = playing(2, 0);
    show(s);
    EXPECT_EQ(progress(), 0.f) << "no duration";
    s.durationMs = 1000;
    s.positionMs = 1500;
    show(s);
    EXPECT_EQ(progress(), 1.f) << "past the end";

    s.status = api::PlaybackStatus::BUFFERING;
    show(s);
    host.tester.performClick(host.tester.onNodeWithContentDescription("Play"));
    host.tester.performClick(host.tester.onNode(opensNowPlaying()));
    host.tester.performClick(host.tester.onNodeWithContentDescription("Next track"));
    EXPECT_EQ(sent, (std::vector<PlayerIntent>{intent::PlayPause{}, intent::OpenNowPlaying{}, intent::Next{}}));

    struct Case {
        api::RepeatMode repeat;
        bool enabled;
    };
    for (const Case c :
         {Case{api::RepeatMode::OFF, false}, Case{api::RepeatMode::ONE, false}, Case{api::RepeatMode::ALL, true}}) {
        SCOPED_TRACE(api::nameOf(c.repeat));
        show(playing(2, 1, c.repeat));
        EXPECT_EQ(!host.tester.onNodeWithContentDescription("Next track").config.disabled, c.enabled);
        EXPECT_NO_THROW(host.tester.onNodeWithContentDescription("Pause"));
    }
}

TEST_F(MiniPlayerTest, PaddingGapsAndTheArtworksWidthInPixels) {
    show(playing(1, 0));
    const auto window = host.tester.onNodeWithTag("mini").boundsInRoot;
    const auto area = host.tester.onNode(opensNowPlaying()).boundsInRoot;
    const auto play = host.tester.onNodeWithContentDescription("Pause").boundsInRoot;
    const auto next = host.tester.onNodeWithContentDescription("Next track").boundsInRoot;
    const auto title = host.boundsOfText("Song 0");
    const int inset = static_cast<int>(design::theme::OrvelFrameStyle::Classic().thickness().value) + 6;
    EXPECT_EQ(area.left - window.left, inset);
    EXPECT_EQ(window.right - next.right, inset);
    EXPECT_EQ(play.left - area.right, 8);
    EXPECT_EQ(next.left - play.right, 8);
    EXPECT_EQ(title.left - area.left, 48 + 8) << "the 48 dp artwork and its gap";
    // The artwork's placeholder is drawn in the 48 x 40 dp box, centred in the 48 dp high track area.
    const auto artwork = ui::unit::IntRect{area.left, area.top, area.left + 48, area.bottom};
    const auto ink = host.inkBox(artwork, design::theme::DarkOrvelColors.textDim);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.top, area.top + (area.height() - 40) / 2);
    EXPECT_LE(ink.bottom, area.top + (area.height() + 40) / 2);
}

// The routes over a view model of a fake controller.
class PlayerRoutesTest : public ::testing::Test {
  protected:
    ComponentHost host{{.width = 400, .height = 600, .density = {1}}};
    std::shared_ptr<FakeController> controller = std::make_shared<FakeController>();
    std::shared_ptr<PlayerViewModel> model = std::make_shared<PlayerViewModel>(
        controller, std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{0}; }),
        std::make_shared<core::userdata::UnsavedPlaylistRepository>(), host.tester.sharedDispatcher());

    std::shared_ptr<PlayerViewModel> stored() {
        return host.tester.viewModelStore().getOrCreate<PlayerViewModel>("player", [this] { return model; });
    }
};

TEST_F(PlayerRoutesTest, TheMiniPlayerOpensThroughTheLatestCallbackAndDropsBack) {
    controller->flow.setValue(playing(2, 0));
    auto vm = stored();
    ui::runtime::MutableState<int> which(1);
    std::vector<std::string> opened;
    host.setContent([&] {
        const int n = which.value();
        MiniPlayerRoute(vm, [&opened, n] { opened.push_back("callback " + std::to_string(n)); });
    });
    which.setValue(2);
    host.tester.waitForIdle();
    host.tester.performClick(host.tester.onNode(opensNowPlaying()));
    EXPECT_EQ(opened, std::vector<std::string>{"callback 2"});
    vm->onIntent(intent::Close{});
    host.tester.waitForIdle();
    EXPECT_EQ(opened.size(), 1u) << "going back is not the mini player's";
    host.tester.performClick(host.tester.onNodeWithContentDescription("Pause"));
    EXPECT_EQ(controller->calls, std::vector<std::string>{"pause"});
}

// A position report composes and lays out nothing, not even the route: the bar reads the position while drawing, so
// the frame redraws the bar alone (the screen around it, a list or a tab row, stays as it is), and it shows the new
// position. A change of track still composes the route.
TEST_F(PlayerRoutesTest, APositionReportRedrawsTheBarAloneAndItShowsTheNewPosition) {
    api::PlayerState s = playing(2, 0);
    s.durationMs = 100'000;
    s.positionMs = 10'000;
    controller->flow.setValue(s);
    auto vm = stored();
    int around = 0;
    host.setContent([&] {
        ++around;
        ui::layout::Column([&] {
            ui::layout::Box(Modifier().fillMaxWidth().height(ui::unit::Dp{10}));
            MiniPlayerRoute(vm, [] {});
        });
    });
    host.tester.waitForIdle();
    const auto progressOf = [&] {
        return host.tester
            .onNode({"the progress bar",
                     [](const ui::semantics::SemanticsNode& n) { return n.config.progressBarRangeInfo.has_value(); }},
                    ui::semantics::TreeMode::UNMERGED)
            .config.progressBarRangeInfo->current;
    };
    const int before = around;
    const float first = progressOf();
    const auto bar =
        host.tester
            .onNode({"the progress bar",
                     [](const ui::semantics::SemanticsNode& n) { return n.config.progressBarRangeInfo.has_value(); }},
                    ui::semantics::TreeMode::UNMERGED)
            .boundsInRoot;
    const auto accent = design::theme::DarkOrvelColors.accent;
    const int filledBefore = host.inkBox(bar, accent).width();
    const auto recompositions = host.tester.recompositionCount();
    const auto layouts = host.tester.layoutCount();
    s.positionMs = 60'000;
    controller->flow.setValue(s);
    host.tester.waitForIdle();
    EXPECT_EQ(around, before);
    EXPECT_EQ(host.tester.recompositionCount(), recompositions);
    EXPECT_EQ(host.tester.layoutCount(), layouts);
    const auto damage = host.tester.scene().lastDamage();
    EXPECT_FALSE(damage.isEmpty());
    EXPECT_EQ(damage.intersect(bar), damage) << "only the bar is drawn again";
    // The bar's fill grows by whole pixels: the position reaches it at the nearest of them.
    const int steps = design::component::gaugeSteps(bar.width(), {1});
    EXPECT_EQ(steps, bar.width() - 8) << "the outline and the gap, 2 px each side";
    EXPECT_NEAR(progressOf(), 0.6f, 0.5f / static_cast<float>(steps));
    EXPECT_GT(progressOf(), first);
    const int filled = host.inkBox(bar, accent).width();
    EXPECT_GT(filled, filledBefore) << "the fill grew";

    // A report that leaves the fill on its pixel draws nothing; the next pixel's draws the bar again.
    const auto draws = host.tester.scene().drawCount();
    // Where the shown pixel's step lies, and a quarter of a step past it.
    const int shown = ui::unit::roundHalfUp(0.6f * static_cast<float>(steps));
    const auto at = [&](float step) { return static_cast<std::int64_t>(step * 100'000.f / static_cast<float>(steps)); };
    s.positionMs = at(static_cast<float>(shown) + 0.25f);
    controller->flow.setValue(s);
    host.tester.waitForIdle();
    EXPECT_EQ(host.tester.scene().drawCount(), draws);
    s.positionMs = at(static_cast<float>(shown) + 1.f);
    controller->flow.setValue(s);
    host.tester.waitForIdle();
    EXPECT_EQ(host.tester.scene().drawCount(), draws + 1);
    EXPECT_EQ(host.inkBox(bar, accent).width(), filled + 1);

    s.currentIndex = 1;
    controller->flow.setValue(s);
    host.tester.waitForIdle();
    EXPECT_GT(host.tester.recompositionCount(), recompositions);
    EXPECT_NO_THROW(host.boundsOfText("Song 1"));
}

TEST_F(PlayerRoutesTest, NowPlayingGoesBackOnceAndDropsOpen) {
    controller->flow.setValue(playing(2, 0));
    auto vm = stored();
    int backs = 0;
    host.setContent([&] { NowPlayingRoute(vm, [&] { ++backs; }); });
    vm->onIntent(intent::OpenNowPlaying{});
    host.tester.waitForIdle();
    EXPECT_EQ(backs, 0);
    host.tester.performClick(host.tester.onNodeWithContentDescription("Back"));
    EXPECT_EQ(backs, 1);
}

}  // namespace
}  // namespace orv::feature::player
