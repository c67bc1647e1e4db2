#include "feature/player/NowPlayingScreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/Box.hpp"

namespace orv::feature::player {
namespace {

using design::component::testing::ComponentHost;
using design::layout::FoldCrossing;
using design::layout::LocalWindowFold;
using design::layout::WindowFold;
using ui::layout::Modifier;
using ui::unit::Dp;

const char* nameOf(NowPlayingArrangement a) {
    switch (a) {
        case NowPlayingArrangement::TABLETOP:
            return "tabletop";
        case NowPlayingArrangement::SINGLE_COLUMN:
            return "single column";
        case NowPlayingArrangement::TWO_PANES:
            return "two panes";
        case NowPlayingArrangement::COMPACT:
            return "compact";
    }
    return "?";
}

TEST(NowPlayingScreenTest, TheArrangementFollowsTheBoxAndItsFold) {
    const FoldCrossing vertical{400.f, 420.f, true};
    const FoldCrossing horizontal{300.f, 320.f, false};
    struct Case {
        float width, height;
        std::optional<FoldCrossing> fold;
        const char* expected;
    };
    const std::vector<Case> cases{
        {390, 844, {}, "compact"},           {600, 400, {}, "two panes"},     {800, 1100, {}, "single column"},
        {800, 1100, vertical, "two panes"},  {600, 900, {}, "single column"}, {599.5f, 900, {}, "compact"},
        {700, 700, {}, "two panes"},         {500, 800, vertical, "compact"}, {390, 844, horizontal, "tabletop"},
        {1200, 800, horizontal, "tabletop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_STREQ(nameOf(arrangementFor(Dp{c.width}, Dp{c.height}, c.fold)), c.expected);
    }
    EXPECT_EQ(compactArtworkLimit(Dp{700}, Dp{250}).value, 280.f);
    EXPECT_EQ(compactArtworkLimit(Dp{700}, Dp{450}).value, 160.f);
    EXPECT_EQ(compactArtworkLimit(Dp{700}, Dp{330}).value, 220.f);
    // The sections keep half a gap from the fold, and never go below nothing in a tiny box.
    EXPECT_EQ(tabletopSplit(Dp{300}, Dp{320}), (TabletopSplit{Dp{294}, Dp{32}}));
    EXPECT_EQ(tabletopSplit(Dp{4}, Dp{10}), (TabletopSplit{Dp{0}, Dp{16}}));
    EXPECT_EQ(tabletopSplit(Dp{-20}, Dp{-12}), (TabletopSplit{Dp{0}, Dp{0}}));
}

TEST(NowPlayingScreenTest, TheTitleBarEndsWithThePickerOnlyWhenOneIsGiven) {
    for (const bool withPicker : {false, true}) {
        SCOPED_TRACE(withPicker ? "with a picker" : "without");
        ComponentHost host{{.width = 400, .height = 100, .density = {1}}};
        int backs = 0;
        const OutputPicker stub = withPicker ? std::make_shared<const std::function<void(const Modifier&)>>(
                                                   [](const Modifier& m) { ui::layout::Box(m.testTag("picker")); })
                                             : OutputPicker{};
        host.setContent([&] {
            ui::runtime::CompositionLocalProvider({LocalOutputPicker.provides(stub)},
                                                  [&] { TitleBar([&] { ++backs; }); });
        });
        const auto back = host.tester.onNodeWithContentDescription("Back");
        const auto title = host.boundsOfText("Now playing");
        EXPECT_EQ(title.left - back.boundsInRoot.right, 4);
        host.tester.performClick(back);
        EXPECT_EQ(backs, 1);
        if (withPicker) {
            const auto picker = host.tester.onNodeWithTag("picker").boundsInRoot;
            EXPECT_EQ(picker.width(), 44);
            EXPECT_EQ(picker.height(), 44);
            EXPECT_EQ(picker.right, 400);
            EXPECT_EQ(picker.left, title.right) << "the title takes what the picker leaves";
        } else {
            EXPECT_TRUE(host.tester.onAllNodesWithTag("picker").empty());
            EXPECT_EQ(title.right, 400);
        }
    }
}

PlayerUiState playing() {
    PlayerUiState s;
    s.hasTrack = true;
    s.title = "Harbor Lights";
    s.album = "Star Harbor";
    s.trackKey = "0:a";
    s.durationMs = 60000;
    return s;
}

// The screen in a window of `width` x `height` px with a fold in window pixels, if any.
struct Screen {
    Screen(int width, int height, std::optional<WindowFold> fold = {})
        : host({.width = width, .height = height, .density = {1}}) {
        host.setContent([this, fold] {
            ui::runtime::CompositionLocalProvider({LocalWindowFold.provides(fold)}, [this] {
                NowPlayingScreen(playing(), intentSink([this](const PlayerIntent& i) { sent.push_back(i); }));
            });
        });
        host.tester.waitForIdle();
    }
    ui::unit::IntRect bounds(const std::string& tag) const { return host.tester.onNodeWithTag(tag).boundsInRoot; }
    ComponentHost host;
    std::vector<PlayerIntent> sent;
};

TEST(NowPlayingScreenTest, EachArrangementPlacesThePiecesWhereItSays) {
    {
        SCOPED_TRACE("tabletop in a narrow window");
        Screen s(390, 844, WindowFold{{0, 400, 390, 420}, false, true});
        EXPECT_LE(s.bounds("now-playing-artwork").bottom, 400 - 6);
        EXPECT_EQ(s.bounds("now-playing-track").top, 420 + 6);
    }
    {
        SCOPED_TRACE("two panes split at a vertical fold");
        Screen s(800, 1100, WindowFold{{400, 0, 420, 1100}, true, true});
        EXPECT_LE(s.bounds("now-playing-artwork").right, 400 - 6);
        EXPECT_EQ(s.bounds("now-playing-track").left, 420 + 6);
    }
    {
        SCOPED_TRACE("two panes in a wide window");
        Screen s(1280, 800);
        EXPECT_EQ(s.bounds("now-playing-track").left, std::lround((1280 - 12) * 0.42f) + 12);
        EXPECT_EQ(s.bounds("now-playing-track").bottom + 12 + 64, 800) << "the window meets the controls";
    }
    {
        SCOPED_TRACE("single column in a tall wide window");
        Screen s(800, 1100);
        EXPECT_LT(s.bounds("now-playing-artwork").bottom, s.bounds("now-playing-track").top);
        EXPECT_EQ(s.bounds("now-playing-track").left, 0);
    }
    {
        SCOPED_TRACE("compact: the artwork held to its limit, back sends one Close");
        Screen s(390, 844);
        EXPECT_LE(s.bounds("now-playing-artwork").height(), 280);
        EXPECT_GE(s.bounds("now-playing-artwork").height(), 160);
        s.host.tester.performClick(s.host.tester.onNodeWithContentDescription("Back"));
        EXPECT_EQ(s.sent, std::vector<PlayerIntent>{intent::Close{}});
    }
}

// A position report draws again only the seek bar and the time under it, and play/pause only its button: the other
// pieces, composed again or skipped, paint what they painted. The picture so drawn equals one drawn whole.
TEST(NowPlayingScreenTest, APositionReportRedrawsOnlyTheSeekBarAndTheTime) {
    struct Size {
        const char* name;
        int width, height;
    };
    for (const Size& size :
         {Size{"two panes", 1280, 800}, Size{"compact", 390, 844}, Size{"single column", 800, 1100}}) {
        SCOPED_TRACE(size.name);
        const ui::test::ComposeTestOptions window{.width = size.width, .height = size.height, .density = {1}};
        ComponentHost host(window);
        PlayerUiState first = playing();
        first.canSeek = true;
        ui::runtime::MutableState<PlayerUiState> state(first);
        std::vector<PlayerIntent> sent;
        const PlayerIntentSink sink = intentSink([&sent](const PlayerIntent& i) { sent.push_back(i); });
        host.setContent([state, sink] { NowPlayingScreen(state.value(), sink); });
        const auto unite = [](ui::unit::IntRect a, ui::unit::IntRect b) {
            return ui::unit::IntRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                                     std::max(a.bottom, b.bottom)};
        };
        const auto seekBar = [&] {
            for (const auto& node : host.tester.semanticsNodes()) {
                if (node.config.setProgress)
                    return node.boundsInRoot;
            }
            ADD_FAILURE() << "no seek bar";
            return ui::unit::IntRect{};
        };
        const auto drawnAlike = [&] {
            ComponentHost whole(window);
            whole.setContent([shown = state.peek(), sink] { NowPlayingScreen(shown, sink); });
            const auto drawn = host.tester.captureToImage(), expected = whole.tester.captureToImage();
            int wrong = 0;
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x)
                    wrong += drawn.pixel(x, y) != expected.pixel(x, y);
            }
            return wrong;
        };
        for (std::int64_t at : {1000, 2000, 31000}) {
            PlayerUiState next = state.peek();
            next.positionMs = at;
            state.setValue(next);
            host.tester.waitForIdle();
            const ui::unit::IntRect damage = host.tester.scene().lastDamage();
            const ui::unit::IntRect allowed =
                unite(seekBar(), host.tester.onNodeWithText(" / 1:00", ui::test::TextMatch::SUBSTRING).boundsInRoot);
            EXPECT_FALSE(damage.isEmpty()) << at;
            EXPECT_EQ(damage.intersect(allowed), damage) << at;
            EXPECT_EQ(drawnAlike(), 0) << at;
        }
        PlayerUiState next = state.peek();
        next.isPlaying = true;
        state.setValue(next);
        host.tester.waitForIdle();
        const ui::unit::IntRect button = host.tester.onNodeWithContentDescription("Pause").boundsInRoot;
        EXPECT_EQ(host.tester.scene().lastDamage().intersect(button), host.tester.scene().lastDamage());
        EXPECT_EQ(drawnAlike(), 0);
        // The kept title bar still closes.
        host.tester.performClick(host.tester.onNodeWithContentDescription("Back"));
        EXPECT_EQ(sent, std::vector<PlayerIntent>{intent::Close{}});
    }
}

}  // namespace
}  // namespace orv::feature::player
