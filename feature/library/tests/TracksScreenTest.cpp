#include "feature/library/TracksScreen.hpp"

#include <gtest/gtest.h>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::feature::library {
namespace {

using core::model::Console;
using design::component::testing::ComponentHost;
using ui::semantics::hasText;
using ui::semantics::TreeMode;
using I = TracksIntent;

TrackRowItem row(const std::string& id, std::optional<std::string> title, const std::string& game,
                 std::optional<std::int64_t> lengthMs = std::nullopt) {
    return TrackRowItem{.id = id,
                        .title = std::move(title),
                        .position = 4,
                        .gameTitle = game,
                        .lengthMs = lengthMs,
                        .artwork = "emblem:" + game};
}

bool shows(const ComponentHost& host, const std::string& text) {
    return !host.tester.onAllNodes(hasText(text), TreeMode::UNMERGED).empty();
}

TEST(TracksScreenTest, LabelsFollowTheArrangementFromTheFirstTrackRow) {
    const RowList<TrackRowItem> tracks = {row("1", "zephyr", "Alpha"), row("2", std::nullopt, "Bravo"),
                                          row("3", "éclair", "Charlie")};
    struct Case {
        const char* name;
        TrackArrangement arrangement;
        int firstRow;
        std::vector<std::optional<std::string>> labels;  // positions 0 to 5
    };
    for (const Case& c : std::vector<Case>{
             // Without the console filter the first track row is at 1; the untitled track takes its game's letter.
             {"title, one console", TrackArrangement::TITLE, 1, {"Z", "Z", "B", "E", std::nullopt, std::nullopt}},
             {"title, filter shown", TrackArrangement::TITLE, 2, {"Z", "Z", "Z", "B", "E", std::nullopt}},
             {"game", TrackArrangement::GAME, 2, {"A", "A", "A", "B", "C", std::nullopt}},
         }) {
        const RowLabel label = trackLabels(tracks, c.arrangement, c.firstRow);
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ(label(p), c.labels[static_cast<std::size_t>(p)]) << c.name << " at " << p;
    }
    EXPECT_EQ(trackLabels({}, TrackArrangement::TITLE, 1)(0), std::nullopt);
}

struct ScreenFixture {
    ComponentHost host{{.width = 480, .height = 600, .density = {1}}};
    ui::runtime::MutableState<TracksState> state;
    std::vector<TracksIntent> sent;

    explicit ScreenFixture(TracksState initial) : state(std::move(initial)) {
        host.setContent(
            [this] { TracksScreen(state.value(), [this](const TracksIntent& intent) { sent.push_back(intent); }); });
    }
};

TEST(TracksScreenTest, FilterArrangementAndRowsInOrder) {
    ScreenFixture f({.isLoading = false,
                     .arrangement = TrackArrangement::GAME,
                     .tracks = {row("1", "Opening", "Alpha", 61000), row("2", std::nullopt, "Bravo")},
                     .consoles = {Console::NES, Console::GAME_GEAR},
                     .console = Console::GAME_GEAR});
    const auto all = f.host.boundsOfText("All");
    const auto byGame = f.host.boundsOfText("Game");
    const auto opening = f.host.boundsOfText("Opening");
    const auto untitled = f.host.boundsOfText("Track 4");
    EXPECT_LT(all.top, byGame.top);
    EXPECT_LT(byGame.top, opening.top);
    EXPECT_LT(opening.top, untitled.top);
    EXPECT_TRUE(shows(f.host, " · 1:09")) << "1:01 and the default fade";

    f.host.tester.performClick(f.host.tester.onNode(hasText("All")));
    f.host.tester.performClick(f.host.tester.onNode(hasText("Title")));
    f.host.tester.performClick(f.host.tester.onAllNodes(ui::semantics::hasContentDescription("Add to favorites"))[1]);
    f.host.tester.performClick(f.host.tester.onAllNodes(ui::semantics::hasContentDescription("Add to playlist"))[0]);
    EXPECT_EQ(f.sent, (std::vector<TracksIntent>{I::FilterByConsole{std::nullopt}, I::Arrange{TrackArrangement::TITLE},
                                                 I::ToggleFavorite{"2"}, I::TogglePlaylist{"1"}}));

    // One console: no filter.
    f.state.setValue({.isLoading = false, .tracks = {row("1", "Opening", "Alpha")}, .consoles = {Console::NES}});
    f.host.tester.waitForIdle();
    EXPECT_FALSE(shows(f.host, "All"));
    EXPECT_TRUE(shows(f.host, "Title"));
}

TEST(TracksScreenTest, NothingFoundKeepsTheFilterAndTheArrangement) {
    ScreenFixture f({.isLoading = false, .tracks = {}, .consoles = {Console::NES, Console::SNES}, .query = "  zzz "});
    EXPECT_TRUE(shows(f.host, "All"));
    EXPECT_TRUE(shows(f.host, "Title"));
    EXPECT_TRUE(shows(f.host, "Nothing found for “zzz”."));
    // A blank query over no tracks is the empty library instead.
    f.state.setValue({.isLoading = false, .tracks = {}, .consoles = {}, .query = " "});
    f.host.tester.waitForIdle();
    EXPECT_FALSE(shows(f.host, "Title"));
}

TEST(TracksScreenTest, ARowClickTakesTheFocusFromTheFieldAndPlaysOnce) {
    ScreenFixture f({.isLoading = false, .tracks = {row("1", "Opening", "Alpha"), row("2", "Ending", "Alpha")}});
    f.host.tester.performClick(f.host.tester.onNode(ui::semantics::hasTestTag("list-search")));
    ASSERT_TRUE(f.host.tester.typeText("e"));
    EXPECT_EQ(f.sent, std::vector<TracksIntent>{I::QueryChanged{"e"}});
    f.host.tester.performClick(f.host.tester.onNode(hasText("Ending")));
    EXPECT_EQ(f.sent, (std::vector<TracksIntent>{I::QueryChanged{"e"}, I::PlayTrack{"2"}}));
    EXPECT_FALSE(f.host.tester.typeText("x"));  // the field has no focus any more
}

}  // namespace
}  // namespace orv::feature::library
