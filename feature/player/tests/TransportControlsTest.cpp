#include "feature/player/TransportControls.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "design/component/OrvelButton.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::feature::player {
namespace {

namespace component = design::component;
using component::testing::ComponentHost;
using playback::api::RepeatMode;
using ui::graphics::Color;
using ui::layout::Modifier;
using namespace ui::unit::literals;
const auto& dark = design::theme::DarkOrvelColors;

std::vector<std::string> texts(const std::vector<PlayerIntent>& intents) {
    std::vector<std::string> out;
    for (const auto& intent : intents) {
        std::ostringstream text;
        text << intent;
        out.push_back(text.str());
    }
    return out;
}

struct Button {
    const char* label;
    bool enabled;
    std::optional<std::string> state{};
    bool selected = false;
};

TEST(TransportControlsTest, EachButtonFollowsTheStateAndSendsItsOneIntent) {
    const auto playing = [] {
        PlayerUiState s;
        s.hasTrack = s.isPlaying = s.canSkipNext = true;
        s.shuffleEnabled = true;
        s.repeatMode = RepeatMode::ALL;
        return s;
    }();
    const auto lastTrack = [] {
        PlayerUiState s;
        s.hasTrack = true;
        s.isBuffering = true;  // loading shows play: the loading sign is the track window's
        s.repeatMode = RepeatMode::ONE;
        return s;
    }();
    struct Case {
        const char* name;
        PlayerUiState state;
        std::vector<Button> buttons;
    };
    const std::vector<Case> cases{
        {"no track: only the modes",
         PlayerUiState{},
         {{"Shuffle", true, "Shuffle off"},
          {"Previous track", false},
          {"Play", false},
          {"Stop", false},
          {"Next track", false},
          {"Repeat", true, "Repeat off"}}},
        {"playing with shuffle and repeat all",
         playing,
         {{"Shuffle", true, "Shuffle on", true},
          {"Previous track", true},
          {"Pause", true},
          {"Stop", true},
          {"Next track", true},
          {"Repeat", true, "Repeat all", true}}},
        {"loading the last track under repeat one: next alone is off",
         lastTrack,
         {{"Shuffle", true, "Shuffle off"},
          {"Previous track", true},
          {"Play", true},
          {"Stop", true},
          {"Next track", false},
          {"Repeat", true, "Repeat one", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentHost host({.width = 480, .height = 120, .density = {1}});
        std::vector<PlayerIntent> sent;
        const PlayerIntentSink sink = intentSink([&](const PlayerIntent& i) { sent.push_back(i); });
        host.setContent([&] { TransportControls(c.state, sink, Modifier().fillMaxWidth()); });
        std::vector<std::string> expected;
        int previousRight = -1;
        for (const Button& b : c.buttons) {
            SCOPED_TRACE(b.label);
            const auto node = host.tester.onNodeWithContentDescription(b.label);
            EXPECT_EQ(!node.config.disabled, b.enabled);
            EXPECT_EQ(node.config.stateDescription, b.state);
            EXPECT_GT(node.boundsInRoot.left, previousRight) << "in order from the start";
            previousRight = node.boundsInRoot.right;
            if (b.enabled) {
                EXPECT_EQ(host.inkOf(node.boundsInRoot, Color::TRANSPARENT) == dark.accent, b.selected);
            }
            host.tester.performClick(node);
        }
        std::vector<std::string> wanted;
        for (const Button& b : c.buttons) {
            if (!b.enabled)
                continue;
            const std::string label = b.label;
            wanted.push_back(label == "Shuffle"          ? "ToggleShuffle"
                             : label == "Previous track" ? "Previous"
                             : label == "Stop"           ? "Stop"
                             : label == "Next track"     ? "Next"
                             : label == "Repeat"         ? "CycleRepeatMode"
                                                         : "PlayPause");
        }
        EXPECT_EQ(texts(sent), wanted);
    }
}

TEST(TransportControlsTest, PlayPauseIsTheOneFramedSixtyFourDpButtonWithALargerIcon) {
    ComponentHost host({.width = 1200, .height = 400, .density = {3}});
    PlayerUiState state;
    state.hasTrack = true;
    host.setContent([&] {
        ui::layout::Column([&] {
            TransportControls(state, intentSink([](const PlayerIntent&) {}), Modifier().fillMaxWidth());
            component::OrvelIconButton(component::PixelIcons::Play(), "plain", [] {});
        });
    });
    const auto play = host.tester.onNodeWithContentDescription("Play").boundsInRoot;
    const auto shuffle = host.tester.onNodeWithContentDescription("Shuffle").boundsInRoot;
    const auto plain = host.tester.onNodeWithContentDescription("plain").boundsInRoot;
    // The button's own area sits inside its frame.
    const int frame = static_cast<int>(component::ButtonFrameStyle().thickness().value * 3);
    EXPECT_EQ(play.width() + 2 * frame, 192);
    EXPECT_EQ(play.height() + 2 * frame, 192);
    EXPECT_EQ(shuffle.height(), 144);
    EXPECT_EQ(shuffle.top + shuffle.height() / 2, play.top + play.height() / 2) << "centred across the row";
    // Framed: the frame's edge is drawn; the plain buttons show nothing at theirs.
    const int middle = play.top + play.height() / 2;
    EXPECT_NE(host.pixel(play.left - 1, middle), Color::TRANSPARENT);
    EXPECT_EQ(host.pixel(shuffle.left + 1, shuffle.top + shuffle.height() / 2), Color::TRANSPARENT);
    // The icon's pixels are 28/12 dp at 3 px per dp (7 px) instead of 24/12 dp (6 px).
    const int large = host.inkBox(play, dark.text).height();
    const int normal = host.inkBox(plain, dark.text).height();
    ASSERT_GT(normal, 0);
    EXPECT_EQ(large * 6, normal * 7);
}

TEST(TransportControlsTest, TheSameSinkKeepsItsActionsAndAnotherSinkTakesOver) {
    ComponentHost host({.width = 480, .height = 120, .density = {1}});
    std::vector<std::string> log;
    const PlayerIntentSink first = intentSink([&](const PlayerIntent&) { log.push_back("first"); });
    const PlayerIntentSink second = intentSink([&](const PlayerIntent&) { log.push_back("second"); });
    ui::runtime::MutableState<PlayerUiState> state{PlayerUiState{}};
    ui::runtime::MutableState<PlayerIntentSink> sink{first};
    host.setContent([&] { TransportControls(state.value(), sink.value(), Modifier().fillMaxWidth()); });
    PlayerUiState playing;
    playing.hasTrack = playing.isPlaying = true;
    state.setValue(playing);
    host.tester.waitForIdle();
    host.tester.performClick(host.tester.onNodeWithContentDescription("Pause"));
    sink.setValue(second);
    host.tester.waitForIdle();
    host.tester.performClick(host.tester.onNodeWithContentDescription("Pause"));
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
}  // namespace orv::feature::player
