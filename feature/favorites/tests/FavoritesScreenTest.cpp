#include <gtest/gtest.h>

#include "design/component/tests/ComponentHost.hpp"
#include "feature/favorites/FavoritesScreen.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::feature::favorites {
namespace {

using design::component::testing::ComponentHost;
using ui::layout::Modifier;
using ui::semantics::hasContentDescription;
using ui::semantics::hasText;
using ui::semantics::TreeMode;
namespace theme = design::theme;

FavoriteGameItem game(std::string id, std::string title, std::optional<std::string> publisher = "Pub",
                      bool favorite = true) {
    return {.id = id,
            .title = std::move(title),
            .publisher = std::move(publisher),
            .trackCount = 12,
            .isFavorite = favorite,
            .artwork = "emblem:" + id,
            .inPlaylist = false};
}

FavoriteTrackItem track(std::string id, std::optional<std::string> title, std::optional<std::int64_t> lengthMs = 72000,
                        bool favorite = true, bool current = false) {
    return {.id = id,
            .title = std::move(title),
            .position = 3,
            .gameTitle = "Alpha",
            .lengthMs = lengthMs,
            .isCurrent = current,
            .isFavorite = favorite,
            .inPlaylist = false,
            .artwork = "emblem:g1"};
}

FavoritesState loaded(std::vector<FavoriteGameItem> games, std::vector<FavoriteTrackItem> tracks) {
    return {.isLoading = false, .games = std::move(games), .tracks = std::move(tracks)};
}

// The screen over a state the test changes, recording the intents it sends.
struct ScreenHost {
    explicit ScreenHost(int width = 800, int height = 600, int density = 1) : host({width, height, {density}}) {}

    void show(FavoritesState first, std::shared_ptr<ui::runtime::SaveableStateRegistry> registry = nullptr) {
        state.setValue(std::move(first));
        host.setContent([this, registry] {
            ui::runtime::CompositionLocalProvider({ui::runtime::LocalSaveableStateRegistry.provides(registry)}, [&] {
                FavoritesScreen(
                    state.value(), [this](const FavoritesIntent& intent) { intents.push_back(intent); },
                    Modifier().testTag("screen"));
            });
        });
    }
    void set(FavoritesState next) {
        state.setValue(std::move(next));
        host.tester.waitForIdle();
    }
    bool shows(const std::string& text) const {
        return !host.tester.onAllNodes(hasText(text), TreeMode::UNMERGED).empty();
    }
    ui::unit::IntRect bounds(const std::string& text) const { return host.boundsOfText(text); }
    void click(const std::string& description, std::size_t index = 0) {
        host.tester.performClick(host.tester.onAllNodes(hasContentDescription(description)).at(index));
    }

    ComponentHost host;
    ui::runtime::MutableState<FavoritesState> state{FavoritesState{}};
    std::vector<FavoritesIntent> intents;
};

TEST(FavoritesScreenTest, LoadingShowsOnlyTheLoadingWindowAndNothingShowsTheMessageAcrossTheScreen) {
    ScreenHost screen;
    FavoritesState loading = loaded({game("g1", "Aleste")}, {track("t1", "One")});
    loading.isLoading = true;
    screen.show(loading);
    EXPECT_EQ(screen.host.tester.onAllNodes(hasContentDescription("Loading…")).size(), 1u);
    EXPECT_FALSE(screen.shows("Aleste"));
    EXPECT_FALSE(screen.shows("Favorite games"));
    EXPECT_EQ(screen.host.tester.onNodeWithTag("screen").boundsInRoot, (ui::unit::IntRect{0, 0, 800, 600}));

    screen.set(loaded({}, {}));
    EXPECT_TRUE(screen.shows("No favorites yet. Click a heart in the library to add one."));
    const auto message = screen.host.tester.onNodeWithTag("screen").boundsInRoot;
    EXPECT_EQ(message.left, 0);
    EXPECT_EQ(message.right, 800);
    EXPECT_LT(message.height(), 100);  // as high as its content
}

TEST(FavoritesScreenTest, TwoPanesFromSixHundredDpWhenBothListsHaveRows) {
    // Density 10, so that 599.9 dp is a whole number of pixels.
    struct Case {
        int widthPx;
        bool twoPanes;
    };
    for (const Case c : {Case{6000, true}, Case{5999, false}}) {
        ScreenHost screen(c.widthPx, 1500, 10);
        screen.show(loaded({game("g1", "Aleste")}, {track("t1", "One")}));
        const auto games = screen.bounds("Favorite games");
        const auto tracks = screen.bounds("Favorite tracks");
        if (c.twoPanes) {
            EXPECT_EQ(games.top, tracks.top) << c.widthPx;
            EXPECT_GT(tracks.left, c.widthPx / 2) << c.widthPx;
        } else {
            EXPECT_LT(tracks.left, c.widthPx / 2) << c.widthPx;
            EXPECT_GT(tracks.top, screen.bounds("Aleste").bottom) << c.widthPx;  // games above
        }
    }
    // Only games, however wide: one window.
    ScreenHost wide(1200, 400);
    wide.show(loaded({game("g1", "Aleste")}, {}));
    EXPECT_TRUE(wide.shows("Favorite games"));
    EXPECT_FALSE(wide.shows("Favorite tracks"));
    EXPECT_EQ(wide.host.tester.onAllNodes(hasText("Aleste")).size(), 1u);
}

// However few rows they hold, the windows reach the foot of the tab as the other tabs' lists do: the one window,
// the lower of two stacked ones, and both side by side; the upper of two stacked ones keeps its own height.
TEST(FavoritesScreenTest, TheLastWindowOfEachColumnReachesTheFootOfTheTab) {
    struct Case {
        const char* name;
        int width;
        FavoritesState state;
        std::vector<std::string> reaching;   // the windows whose bottom is the tab's
        std::vector<std::string> ownHeight;  // those ending under their rows
    };
    const std::vector<Case> cases = {
        {"games alone", 800, loaded({game("g1", "Aleste")}, {}), {"favorite-games"}, {}},
        {"tracks alone", 800, loaded({}, {track("t1", "One")}), {"favorite-tracks"}, {}},
        {"stacked", 500, loaded({game("g1", "Aleste")}, {track("t1", "One")}), {"favorite-tracks"}, {"favorite-games"}},
        {"side by side",
         800,
         loaded({game("g1", "Aleste")}, {track("t1", "One")}),
         {"favorite-games", "favorite-tracks"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHost screen(c.width, 600);
        screen.show(c.state);
        for (const std::string& tag : c.reaching)
            EXPECT_EQ(screen.host.tester.onNodeWithTag(tag).boundsInRoot.bottom, 600) << tag;
        for (const std::string& tag : c.ownHeight)
            EXPECT_LT(screen.host.tester.onNodeWithTag(tag).boundsInRoot.bottom, 300) << tag;
    }
}

TEST(FavoritesScreenTest, RowsShowTheirSecondLinesAndTheCurrentTrack) {
    ScreenHost screen;
    screen.show(loaded({game("g1", "Aleste"), game("g2", "Beta", std::nullopt)},
                       {track("t1", "One", 72000, true, true), track("t2", std::nullopt, std::nullopt)}));
    EXPECT_TRUE(screen.shows("Pub"));
    EXPECT_TRUE(screen.shows(" · 12 tracks"));
    EXPECT_TRUE(screen.shows("12 tracks"));  // no publisher: the count alone
    EXPECT_TRUE(screen.shows(" · 1:20")) << "1:12 and the default fade of 8 s";
    EXPECT_TRUE(screen.shows("Track 3"));
    // The untitled track has no length: its second line is the game title alone.
    const auto untitled = screen.host.tester.onNode(hasText("Track 3"));
    EXPECT_EQ(untitled.texts, (std::vector<std::string>{"Track 3", "Alpha"}));
    // Game rows have no cursor column; track rows do.
    EXPECT_GT(screen.bounds("One").left, screen.bounds("Aleste").left);
    const auto current = screen.host.tester.onNode(hasText("One"));
    EXPECT_EQ(current.config.selected, true);
    const auto dark = theme::DarkOrvelColors;
    EXPECT_GT(screen.host.inkBox(screen.bounds("One"), dark.accent).width(), 0);
    EXPECT_EQ(screen.host.inkBox(screen.bounds("Track 3"), dark.accent).width(), 0);
    EXPECT_EQ(screen.host.tester.onNode(hasText("Track 3")).config.selected, false);
    EXPECT_TRUE(screen.host.logged.empty());
}

TEST(FavoritesScreenTest, TapsSendTheirIntents) {
    ScreenHost screen;
    screen.show(loaded({game("g1", "Aleste")}, {track("t1", "One")}));
    screen.host.tester.performClick(screen.host.tester.onNode(hasText("Aleste")));
    screen.host.tester.performClick(screen.host.tester.onNode(hasText("One")));
    screen.host.tester.performClick(screen.host.tester.onNode(hasText("Play all")));
    screen.click("Add to playlist", 0);
    screen.click("Add to playlist", 1);
    screen.click("Remove from favorites", 0);
    EXPECT_EQ(screen.intents, (std::vector<FavoritesIntent>{OpenGame{"g1"}, PlayTrack{"t1"}, PlayAllTracks{},
                                                            ToggleGameInPlaylist{"g1"}, ToggleTrackInPlaylist{"t1"},
                                                            ToggleGame{"g1"}}));
}

TEST(FavoritesScreenTest, AnUnmarkedRowStaysOnlyWhenToggledHere) {
    ScreenHost screen;
    screen.show(loaded({game("g1", "Aleste")}, {track("t1", "One"), track("t2", "Two", 1000, false)}));
    EXPECT_FALSE(screen.shows("Two"));         // unmarked but never toggled here
    screen.click("Remove from favorites", 1);  // the heart of t1
    ASSERT_EQ(screen.intents.back(), FavoritesIntent(ToggleTrack{"t1"}));
    screen.set(loaded({game("g1", "Aleste")}, {track("t1", "One", 72000, false), track("t2", "Two", 1000, false)}));
    EXPECT_TRUE(screen.shows("One"));
    EXPECT_TRUE(screen.shows("Favorite tracks"));
    const auto playAll = screen.host.tester.onNode(hasText("Play all"));
    EXPECT_EQ(playAll.config.disabled, true);
    screen.click("Add to favorites", 0);  // again: the row stays and the intent goes out
    EXPECT_EQ(screen.intents.back(), FavoritesIntent(ToggleTrack{"t1"}));
    EXPECT_TRUE(screen.shows("One"));

    // Nothing left but never-toggled unmarked rows: the message.
    screen.set(loaded({game("g2", "Beta", "Pub", false)}, {track("t2", "Two", 1000, false)}));
    EXPECT_TRUE(screen.shows("No favorites yet. Click a heart in the library to add one."));
}

TEST(FavoritesScreenTest, KeptRowsSurviveASaveAndRestore) {
    ScreenHost screen;
    auto registry = std::make_shared<ui::runtime::SaveableStateRegistry>();
    screen.show(loaded({game("g1", "Aleste")}, {track("t1", "One")}), registry);
    screen.click("Remove from favorites", 0);
    screen.click("Remove from favorites", 1);  // the track's heart
    const auto saved = registry->performSave();
    screen.host.setContent([] {});
    const FavoritesState unmarked = loaded({game("g1", "Aleste", "Pub", false)}, {track("t1", "One", 72000, false)});
    screen.show(unmarked, std::make_shared<ui::runtime::SaveableStateRegistry>(saved));
    EXPECT_TRUE(screen.shows("Aleste"));
    EXPECT_TRUE(screen.shows("One"));
    screen.host.setContent([] {});
    screen.show(unmarked, std::make_shared<ui::runtime::SaveableStateRegistry>());
    EXPECT_TRUE(screen.shows("No favorites yet. Click a heart in the library to add one."));
}

}  // namespace
}  // namespace orv::feature::favorites
