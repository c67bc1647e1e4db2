#include "feature/library/GameDetailScreen.hpp"

#include <gtest/gtest.h>

#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "feature/library/LibraryRoutes.hpp"
#include "feature/library/TitleBar.hpp"
#include "testing/fakes/FakeCatalogRepository.hpp"
#include "testing/fakes/FakePlaybackController.hpp"
#include "testing/fakes/RecordBuilders.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::feature::library {
namespace {

using design::component::testing::ComponentHost;
using ui::semantics::hasContentDescription;
using ui::semantics::hasText;
using ui::semantics::TreeMode;
const auto& dark = design::theme::DarkOrvelColors;

ComponentHost hostOf(int widthDp, int heightDp = 700) {
    return ComponentHost({.width = widthDp, .height = heightDp});
}

GameDetailState shown(int tracks = 3) {
    GameDetailState state{.isLoading = false,
                          .game = GameHeader{.title = "Glass Meadow",
                                             .system = core::model::GameSystem::FDS,
                                             .releaseYear = 1987,
                                             .developer = "Dev",
                                             .composers = {"A", "B"},
                                             .artwork = "emblem:g"}};
    for (int i = 1; i <= tracks; ++i)
        state.tracks.push_back({.id = "g:" + std::to_string(i), .position = i, .title = "Song " + std::to_string(i)});
    return state;
}

struct Sent {
    std::vector<GameDetailIntent> intents;
    std::function<void(const GameDetailIntent&)> callback() {
        return [this](const GameDetailIntent& i) { intents.push_back(i); };
    }
};

bool hasNode(const ComponentHost& host, const ui::semantics::SemanticsMatcher& matcher) {
    return !host.tester.onAllNodes(matcher, TreeMode::UNMERGED).empty();
}

TEST(GameDetailScreenTest, LoadingAndAMissingGameShowTheEmptyTitleBarAtEveryWidth) {
    for (int width : {400, 1200}) {
        SCOPED_TRACE(width);
        auto host = hostOf(width);
        GameDetailState state;
        Sent sent;
        host.setContent([&] { GameDetailScreen(state, sent.callback()); });
        EXPECT_TRUE(hasNode(host, hasContentDescription("Back")));
        EXPECT_TRUE(hasNode(host, hasContentDescription("Loading…")));
        EXPECT_FALSE(hasNode(host, hasContentDescription("Add to favorites")));
        EXPECT_FALSE(hasNode(host, hasContentDescription("Add to playlist")));

        state = GameDetailState{.isLoading = false};
        host.setContent([&] { GameDetailScreen(state, sent.callback()); });
        EXPECT_FALSE(hasNode(host, hasContentDescription("Loading…")));
        EXPECT_FALSE(hasNode(host, hasContentDescription("Add to favorites")));
        const auto message = host.boundsOfText("This game is not in the library.");
        EXPECT_EQ(host.inkOf(message, ui::graphics::Color::TRANSPARENT), dark.textDim);
    }
}

TEST(GameDetailScreenTest, TheScreensOwnWidthChoosesOneOrTwoPanes) {
    struct Case {
        int width;
        bool twoPanes;
        int factsWidth;
    };
    for (const Case& c : {Case{599, false, 0}, Case{600, true, 252}, Case{700, true, 294}, Case{1000, true, 360},
                          Case{1400, true, 360}}) {
        SCOPED_TRACE(c.width);
        auto host = hostOf(c.width);
        Sent sent;
        const GameDetailState state = shown();
        host.setContent([&] { GameDetailScreen(state, sent.callback()); });
        const auto tracks = host.tester.onNodeWithTag("tracks").boundsInRoot;
        const auto info = host.tester.onNodeWithTag("info").boundsInRoot;
        const auto artwork = host.tester.onNodeWithTag("artwork").boundsInRoot;
        if (c.twoPanes) {
            const auto facts = host.tester.onNodeWithTag("facts").boundsInRoot;
            EXPECT_EQ(facts.left, 0);
            EXPECT_EQ(facts.right, c.factsWidth);
            EXPECT_EQ(tracks.left, c.factsWidth + 12);
            EXPECT_EQ(tracks.right, c.width);
        } else {
            EXPECT_TRUE(host.tester.onAllNodesWithTag("facts").empty());
            // Title, artwork, info, tracks down one list, 12 dp apart.
            EXPECT_GT(artwork.top, host.tester.onNode(hasContentDescription("Back")).boundsInRoot.bottom);
            EXPECT_EQ(info.top, artwork.bottom + 12);
            EXPECT_EQ(tracks.top, info.bottom + 12);
            EXPECT_EQ(tracks.left, 0);
            EXPECT_EQ(tracks.right, c.width);
        }
        EXPECT_EQ(artwork.bottom - artwork.top, 154);  // 150 dp inside 1 dp of padding and the 1 dp frame
    }
}

// In one pane the rows below the first screen come with the frame after the first: the first frame already looks
// as the settled page does, and then every row is there.
TEST(GameDetailScreenTest, OnePanesFirstFrameShowsWhatTheSettledPageShowsAndThenEveryRowIsThere) {
    for (const int height : {600, 1400}) {
        SCOPED_TRACE(height);
        auto host = hostOf(420, height);
        Sent sent;
        ui::runtime::MutableState<bool> visible{false};
        const GameDetailState state = shown(300);
        host.setContent([&] {
            if (visible.value())
                GameDetailScreen(state, sent.callback());
        });
        visible.setValue(true);
        host.tester.advanceFrame();  // the first frame alone: what comes after it is pending
        const ui::graphics::ImageBitmap first = host.tester.captureToImage();
        EXPECT_TRUE(hasNode(host, hasText("01. Song 1")));
        EXPECT_FALSE(hasNode(host, hasText("300. Song 300")));
        host.tester.waitForIdle();
        EXPECT_TRUE(host.tester.captureToImage() == first);
        EXPECT_TRUE(hasNode(host, hasText("300. Song 300")));
        // Down the one list, below the rows of the first screen.
        EXPECT_GT(host.boundsOfText("300. Song 300").top, host.boundsOfText("299. Song 299").bottom);
        EXPECT_GT(host.boundsOfText("299. Song 299").top, height);
    }
}

TEST(GameDetailScreenTest, TheFactsRowsLineUpBehindOneLabelColumn) {
    auto host = hostOf(1000);
    Sent sent;
    const GameDetailState state = shown();
    host.setContent([&] { GameDetailScreen(state, sent.callback()); });
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"System", "Famicom Disk System"}, {"Released", "1987"}, {"Developer", "Dev"}, {"Composer", "A, B"}};
    int lastTop = -1;
    int valueLeft = -1;
    for (const auto& [label, value] : rows) {
        SCOPED_TRACE(label);
        const auto l = host.boundsOfText(label);
        const auto v = host.boundsOfText(value);
        EXPECT_GT(l.top, lastTop);
        lastTop = l.top;
        EXPECT_EQ(v.top, l.top);
        if (valueLeft < 0)
            valueLeft = v.left;
        EXPECT_EQ(v.left, valueLeft);
        EXPECT_EQ(host.inkOf(l, dark.surface), dark.textDim);
    }
    EXPECT_FALSE(hasNode(host, hasText("Publisher")));
    EXPECT_FALSE(hasNode(host, hasText("Also known as")));
    // The label column is the widest label ("Developer"), then 12 dp.
    EXPECT_EQ(valueLeft, host.boundsOfText("Developer").right + 12);
}

TEST(GameDetailScreenTest, TrackRowsShowNumberNameRegionAndLengthAndTheCurrentRowInAccent) {
    auto host = hostOf(1000);
    Sent sent;
    GameDetailState state = shown(0);
    state.tracks = {
        {.id = "a", .position = 7, .title = "Intro", .lengthMs = 185000, .exclusiveRegion = core::model::Region::PAL},
        {.id = "b", .position = 123, .title = "Finale", .lengthMs = 61000, .fadeMs = 0, .isCurrent = true},
        {.id = "c", .position = 8},
    };
    host.setContent([&] { GameDetailScreen(state, sent.callback()); });
    EXPECT_TRUE(hasNode(host, hasText("07. Intro")));
    // The length with the fade the player ends the track with: the default 8 s, or the track's own.
    EXPECT_TRUE(hasNode(host, hasText("EU · 3:13")));
    EXPECT_TRUE(hasNode(host, hasText("123. Finale")));
    EXPECT_TRUE(hasNode(host, hasText("1:01")));
    EXPECT_TRUE(hasNode(host, hasText("08. Track 8")));
    const auto current = host.boundsOfText("123. Finale");
    const auto other = host.boundsOfText("07. Intro");
    EXPECT_EQ(host.inkOf(current, dark.surface), dark.accent);
    EXPECT_EQ(host.inkOf(other, dark.surface), dark.text);
    // The untitled row without region and length has no detail text: nothing else on its line.
    const auto untitled = host.boundsOfText("08. Track 8");
    for (const auto& node : host.tester.onAllNodes(
             ui::semantics::SemanticsMatcher{"any text", [](const auto& n) { return n.config.text.has_value(); }},
             TreeMode::UNMERGED)) {
        if (node.boundsInRoot.top == untitled.top)
            EXPECT_EQ(*node.config.text, "08. Track 8");
    }
}

TEST(GameDetailScreenTest, TheGameControlsFollowTheTracks) {
    struct Case {
        const char* name;
        int tracks;
        std::vector<bool> inPlaylist;
        const char* playlistButton;
        bool playAllEnabled;
    };
    for (const Case& c : {Case{"no tracks", 0, {}, "Add to playlist", false},
                          Case{"one missing", 2, {true, false}, "Add to playlist", true},
                          Case{"all in", 2, {true, true}, "Remove from playlist", true}}) {
        SCOPED_TRACE(c.name);
        auto host = hostOf(1000);
        Sent sent;
        GameDetailState state = shown(c.tracks);
        for (size_t i = 0; i < c.inPlaylist.size(); ++i)
            state.tracks[i].inPlaylist = c.inPlaylist[i];
        host.setContent([&] { GameDetailScreen(state, sent.callback()); });
        const auto facts = host.tester.onNodeWithTag("facts").boundsInRoot;
        const auto buttons = host.tester.onAllNodes(hasContentDescription(c.playlistButton), TreeMode::MERGED);
        const auto inTitleBar = std::count_if(buttons.begin(), buttons.end(),
                                              [&](const auto& n) { return n.boundsInRoot.right <= facts.right; });
        EXPECT_EQ(inTitleBar, 1);
        const auto playAll = host.tester.onNode(hasText("Play all"));
        EXPECT_EQ(ui::semantics::isEnabled().matches(playAll), c.playAllEnabled);
        host.tester.performClick(playAll);
        EXPECT_EQ(sent.intents.size(), c.playAllEnabled ? 1u : 0u);
    }
}

TEST(GameDetailScreenTest, EveryControlSendsItsIntent) {
    auto host = hostOf(1000);
    Sent sent;
    GameDetailState state = shown(2);
    host.setContent([&] { GameDetailScreen(state, sent.callback()); });
    const auto facts = host.tester.onNodeWithTag("facts").boundsInRoot;
    auto inFacts = [&](const ui::semantics::SemanticsNode& n) { return n.boundsInRoot.right <= facts.right; };
    auto click = [&](const std::string& description, bool facing) {
        for (const auto& node : host.tester.onAllNodes(hasContentDescription(description))) {
            if (inFacts(node) == facing) {
                host.tester.performClick(node);
                return;
            }
        }
        FAIL() << description;
    };
    host.tester.performClick(host.tester.onNode(hasContentDescription("Back")));
    click("Add to favorites", true);
    click("Add to playlist", true);
    host.tester.performClick(host.tester.onNode(hasText("01. Song 1")));
    click("Add to favorites", false);
    click("Add to playlist", false);
    using I = GameDetailIntent;
    EXPECT_EQ(sent.intents, (std::vector<GameDetailIntent>{
                                I::Back{}, I::ToggleGameFavorite{}, I::ToggleGameInPlaylist{}, I::PlayTrack{"g:1"},
                                I::ToggleTrackFavorite{"g:1"}, I::ToggleTrackInPlaylist{"g:1"}}));
}

TEST(GameDetailScreenTest, TheTitleBarCutsALongTitleAfterOneLineAndKeepsItsButtons) {
    auto host = hostOf(300);
    const std::string title = "A very long title that needs many lines to be shown whole at this width";
    host.setContent([&] {
        TitleBar(
            title, [] {}, [] { ui::layout::Box(ui::layout::Modifier().size(ui::unit::Dp{40.f}).testTag("act")); });
    });
    const auto back = host.tester.onNode(hasContentDescription("Back")).boundsInRoot;
    const auto act = host.tester.onNodeWithTag("act").boundsInRoot;
    const auto text = host.boundsOfText(title);
    EXPECT_EQ(back.right - back.left, 48);
    EXPECT_EQ(act.right - act.left, 40);
    EXPECT_EQ(act.right, 300);
    EXPECT_EQ(text.left, back.right + 4);
    EXPECT_LE(text.right, act.left);
    // One line of the heading style, as a list row cuts its title.
    auto oneLiner = hostOf(300);
    oneLiner.setContent([&] { TitleBar("One", [] {}); });
    const int oneLine = oneLiner.boundsOfText("One").bottom - oneLiner.boundsOfText("One").top;
    EXPECT_EQ(text.bottom - text.top, oneLine);
}

TEST(GameDetailRouteTest, BackRunsTheCallbackOfTheLatestCompositionOnceAndNothingElse) {
    auto host = hostOf(1000);
    auto main = host.tester.sharedDispatcher();
    auto catalog = std::make_shared<testing::fakes::FakeCatalogRepository>();
    catalog->details.set({testing::fakes::detailOf(testing::fakes::gameOf("g", "Glass Meadow"), 2)});
    auto playback = std::make_shared<testing::fakes::FakePlaybackController>();
    auto model = host.tester.viewModelStore().getOrCreate<GameDetailViewModel>("g", [&] {
        return std::make_shared<GameDetailViewModel>(
            "g", catalog, playback,
            std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
            std::make_shared<core::userdata::UnsavedPlaylistRepository>(), main);
    });
    ui::runtime::MutableState<int> version(1);
    std::vector<std::string> backs;
    host.setContent([&] {
        const int v = version.value();
        GameDetailRoute(model, [&backs, v] { backs.push_back("back " + std::to_string(v)); });
    });
    host.tester.performClick(host.tester.onNode(hasContentDescription("Back")));
    host.tester.waitForIdle();
    version.setValue(2);
    host.tester.waitForIdle();
    host.tester.performClick(host.tester.onNode(hasContentDescription("Back")));
    host.tester.waitForIdle();
    EXPECT_EQ(backs, (std::vector<std::string>{"back 1", "back 2"}));
    EXPECT_TRUE(playback->calls.empty());
}

}  // namespace
}  // namespace orv::feature::library
