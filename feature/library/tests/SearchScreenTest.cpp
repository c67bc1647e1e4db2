#include "feature/library/SearchScreen.hpp"

#include <gtest/gtest.h>

#include "design/component/tests/ComponentHost.hpp"
#include "testing/fakes/FakeCatalogRepository.hpp"
#include "testing/fakes/FakePlaybackController.hpp"
#include "testing/fakes/RecordBuilders.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::feature::library {
namespace {

using design::component::testing::ComponentHost;
using ui::semantics::hasContentDescription;
using ui::semantics::hasText;
using ui::semantics::TreeMode;
using I = SearchIntent;

const std::string HINT = "Type a game, a track or a composer.";
const std::string LOADING = "Loading…";

bool shows(const ComponentHost& host, const ui::semantics::SemanticsMatcher& matcher) {
    return !host.tester.onAllNodes(matcher, TreeMode::UNMERGED).empty();
}

GameListItem gameRow(const std::string& id, const std::string& title) {
    return GameListItem{.id = id, .title = title, .trackCount = 3, .artwork = "emblem:" + id};
}
TrackRowItem trackRow(const std::string& id, const std::string& title) {
    return TrackRowItem{.id = id, .title = title, .position = 1, .gameTitle = "Game", .artwork = "emblem:g"};
}

// The screen over a state the test sets, with the intents it sent.
struct ScreenFixture {
    ComponentHost host{{.width = 400, .height = 500, .density = {1}}};
    ui::runtime::MutableState<SearchState> state{SearchState{.query = "", .isLoading = false}};
    std::vector<SearchIntent> sent;

    ScreenFixture() {
        host.setContent(
            [this] { SearchScreen(state.value(), [this](const SearchIntent& intent) { sent.push_back(intent); }); });
    }
    // The model's answer for the text.
    void answer(SearchState next) {
        state.setValue(std::move(next));
        host.tester.waitForIdle();
    }
    std::vector<std::string> queries() const {
        std::vector<std::string> out;
        for (const SearchIntent& intent : sent) {
            if (const auto* q = std::get_if<I::QueryChanged>(&intent.value))
                out.push_back(q->query);
        }
        return out;
    }
};

TEST(SearchScreenTest, TheFieldIsFocusedAndEveryTextIsSentTheFirstIncluded) {
    ScreenFixture f;
    EXPECT_EQ(f.queries(), std::vector<std::string>{""});
    EXPECT_TRUE(shows(f.host, hasText(HINT)));
    // Focused at once: typing needs no click.
    ASSERT_TRUE(f.host.tester.typeText("   "));
    EXPECT_EQ(f.queries(), (std::vector<std::string>{"", "   "}));
    // Blanks are no search: the hint stays, no spinner.
    EXPECT_TRUE(shows(f.host, hasText(HINT)));
    EXPECT_FALSE(shows(f.host, hasContentDescription(LOADING)));
}

TEST(SearchScreenTest, TheWindowFollowsTheModelsAnswer) {
    ScreenFixture f;
    // The first letter into a blank query: the spinner at once.
    f.host.tester.typeText("k");
    EXPECT_TRUE(shows(f.host, hasContentDescription(LOADING)));
    f.answer({.query = "k", .isLoading = false, .games = {gameRow("g1", "Kaiser")}, .tracks = {}});
    EXPECT_TRUE(shows(f.host, hasText("Kaiser")));
    EXPECT_TRUE(shows(f.host, hasText("Games")));
    EXPECT_FALSE(shows(f.host, hasText("Tracks")));

    // A trailing blank is a new text: the old results stay for 150 ms, then the spinner until the answer.
    f.host.tester.typeText(" ");
    EXPECT_TRUE(shows(f.host, hasText("Kaiser")));
    f.host.tester.advanceTimeBy(149);
    EXPECT_TRUE(shows(f.host, hasText("Kaiser")));
    f.host.tester.advanceTimeBy(1);
    EXPECT_TRUE(shows(f.host, hasContentDescription(LOADING)));
    f.answer({.query = "k ", .isLoading = false, .games = {}, .tracks = {trackRow("t1", "Kart Race")}});
    EXPECT_FALSE(shows(f.host, hasContentDescription(LOADING)));
    EXPECT_TRUE(shows(f.host, hasText("Kart Race")));
    EXPECT_TRUE(shows(f.host, hasText("Tracks")));
    EXPECT_FALSE(shows(f.host, hasText("Games")));
}

TEST(SearchScreenTest, PunctuationFindsNothingAndSaysSo) {
    ScreenFixture f;
    f.host.tester.typeText("?!");
    f.answer({.query = "?!", .isLoading = false});
    EXPECT_TRUE(shows(f.host, hasText("Nothing found for “?!”.")));
    // The message trims the query.
    f.host.tester.typeText("  ");
    f.answer({.query = "?!  ", .isLoading = false});
    EXPECT_TRUE(shows(f.host, hasText("Nothing found for “?!”.")));
}

TEST(SearchScreenTest, AGameAndATrackSharingAnIdAreBothListed) {
    ScreenFixture f;
    f.host.tester.typeText("x");
    f.answer({.query = "x", .isLoading = false, .games = {gameRow("x", "Xenon")}, .tracks = {trackRow("x", "Xylo")}});
    const auto games = f.host.boundsOfText("Games");
    const auto game = f.host.boundsOfText("Xenon");
    const auto tracks = f.host.boundsOfText("Tracks");
    const auto track = f.host.boundsOfText("Xylo");
    EXPECT_LT(games.top, game.top);
    EXPECT_LT(game.top, tracks.top);
    EXPECT_LT(tracks.top, track.top);
    // Both rows keep the cursor column, so their titles line up.
    EXPECT_EQ(game.left, track.left);
    // Neither row offers a heart or a playlist button.
    EXPECT_FALSE(shows(f.host, hasContentDescription("Add to favorites")));
    EXPECT_FALSE(shows(f.host, hasContentDescription("Add to playlist")));

    f.host.tester.performClick(f.host.tester.onNode(hasText("Xenon")));
    f.host.tester.performClick(f.host.tester.onNode(hasText("Xylo")));
    f.host.tester.performClick(f.host.tester.onNode(hasContentDescription("Back")));
    const std::vector<SearchIntent> others(f.sent.begin() + 2, f.sent.end());
    EXPECT_EQ(others, (std::vector<SearchIntent>{I::OpenGame{"x"}, I::PlayTrack{"x"}, I::Back{}}));
}

// On the desktop Enter leaves the focus in the field (there is no on-screen keyboard to put away).
TEST(SearchScreenTest, EnterKeepsTheFocusInTheFieldWithQueryAndResults) {
    ScreenFixture f;
    f.host.tester.typeText("x");
    f.answer({.query = "x", .isLoading = false, .games = {gameRow("x", "Xenon")}});
    const size_t before = f.sent.size();
    ASSERT_TRUE(f.host.tester.pressKey(ui::input::Key::ENTER));
    EXPECT_EQ(f.sent.size(), before);
    EXPECT_TRUE(shows(f.host, hasText("Xenon")));
    EXPECT_TRUE(f.host.tester.typeText("y"));
    EXPECT_EQ(f.host.tester.onNodeWithTag("search").config.focused, true);
}

TEST(SearchScreenTest, AnInputMethodsCompositionSearchesOnlyOnceCommitted) {
    ScreenFixture f;
    ASSERT_TRUE(f.host.tester.setComposition("にほ"));
    EXPECT_EQ(f.queries(), std::vector<std::string>{""});
    EXPECT_TRUE(shows(f.host, hasText(HINT)));
    ASSERT_TRUE(f.host.tester.typeText("日本"));
    EXPECT_EQ(f.queries(), (std::vector<std::string>{"", "日本"}));
}

TEST(SearchRouteTest, EffectsReachTheCallbacksAndATrackPlaysInPlace) {
    ComponentHost host({.width = 400, .height = 500, .density = {1}});
    auto main = host.tester.sharedDispatcher();
    auto catalog = std::make_shared<testing::fakes::FakeCatalogRepository>();
    auto player = std::make_shared<testing::fakes::FakePlaybackController>();
    const auto lantern = testing::fakes::detailOf(testing::fakes::gameOf("ls", "Lantern Steps"), 2);
    catalog->games.set({lantern.game});
    catalog->searchableTracks.set(testing::fakes::listingsOf({lantern}));
    auto model = host.tester.viewModelStore().getOrCreate<SearchViewModel>(
        "", [&] { return std::make_shared<SearchViewModel>(catalog, player, main); });
    std::vector<std::string> calls;
    host.setContent([&] {
        SearchRoute(
            model, [&](const std::string& id) { calls.push_back("open " + id); }, [&] { calls.push_back("back"); });
    });
    host.tester.typeText("lantern");
    host.tester.performClick(host.tester.onNode(hasText("Lantern Steps")));
    EXPECT_EQ(calls, std::vector<std::string>{"open ls"});

    ASSERT_TRUE(host.tester.performTextReplacement(host.tester.onNode(ui::semantics::hasTestTag("search")), "track 2"));
    host.tester.performClick(host.tester.onNode(hasText("Track 2")));
    ASSERT_EQ(player->queues.size(), 1u);
    EXPECT_EQ(player->queues[0].items.front().id, "ls:2");
    EXPECT_EQ(calls, std::vector<std::string>{"open ls"});
    // The player's new current track marks its row.
    host.tester.waitForIdle();
    EXPECT_EQ(host.tester.onNode(hasText("Track 2")).config.selected, true);
    host.tester.performClick(host.tester.onNode(hasContentDescription("Back")));
    EXPECT_EQ(calls, (std::vector<std::string>{"open ls", "back"}));
}

}  // namespace
}  // namespace orv::feature::library
