#include "feature/library/TrackRow.hpp"

#include <gtest/gtest.h>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::feature::library {
namespace {

using design::component::testing::ComponentHost;
using ui::semantics::hasContentDescription;
using ui::semantics::TreeMode;
const auto& dark = design::theme::DarkOrvelColors;

// The texts drawn on the rows, top to bottom and left to right.
std::vector<std::string> textsOf(const ComponentHost& host) {
    std::vector<std::pair<std::pair<int, int>, std::string>> found;
    for (const auto& node : host.tester.onAllNodes(
             ui::semantics::SemanticsMatcher{"any text", [](const auto& n) { return n.config.text.has_value(); }},
             TreeMode::UNMERGED)) {
        found.push_back({{node.boundsInRoot.top, node.boundsInRoot.left}, *node.config.text});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (const auto& f : found)
        out.push_back(f.second);
    return out;
}

TEST(TrackRowTest, TitlesLengthsAndTheCurrentMark) {
    ComponentHost host({.width = 400, .height = 400, .density = {2}});
    const std::vector<TrackRowItem> rows = {
        {.id = "a",
         .title = "Opening",
         .position = 1,
         .gameTitle = "Glass Meadow",
         .lengthMs = 61000,
         .fadeMs = 0,
         .artwork = "emblem:g"},
        {.id = "b",
         .title = "Boss",
         .position = 2,
         .gameTitle = "Glass Meadow",
         .lengthMs = 3723000,
         .isCurrent = true,
         .artwork = "emblem:g"},
        {.id = "c", .title = std::nullopt, .position = 3, .gameTitle = "Glass Meadow", .artwork = "emblem:g"},
    };
    host.setContent([&] {
        ui::layout::Column([&] {
            for (const TrackRowItem& row : rows)
                TrackRow(row, [] {});
        });
    });
    EXPECT_EQ(textsOf(host), (std::vector<std::string>{"Opening", "Glass Meadow", " · 1:01", "Boss", "Glass Meadow",
                                                       " · 1:02:11", "Track 3", "Glass Meadow"}))
        << "each length with its fade: the track's own, else the default 8 s";
    // Only the current row has an accent title and the cursor in its column; every row keeps the column, so the
    // titles line up.
    const int titleLeft = host.boundsOfText("Opening").left;
    for (const auto& [title, current] :
         std::vector<std::pair<std::string, bool>>{{"Opening", false}, {"Boss", true}, {"Track 3", false}}) {
        SCOPED_TRACE(title);
        const auto bounds = host.boundsOfText(title);
        EXPECT_EQ(bounds.left, titleLeft);
        EXPECT_EQ(host.inkOf(bounds, ui::graphics::Color::TRANSPARENT), current ? dark.accent : dark.text);
        const ui::unit::IntRect cursorColumn{0, bounds.top - 12, 16, bounds.bottom + 12};
        EXPECT_EQ(host.inkBox(cursorColumn, dark.accent).right > 0, current);
    }
    // Cursor column (8 dp), gap, artwork (48 dp), gap: at density 2.
    EXPECT_EQ(titleLeft, (8 + 8 + 48 + 8) * 2);
    EXPECT_TRUE(host.tester.onAllNodes(hasContentDescription("Add to favorites"), TreeMode::UNMERGED).empty());
}

TEST(TrackRowTest, ActionsAsGivenAndThePlaylistFormFromTheMark) {
    ComponentHost host({.width = 400, .height = 300, .density = {2}});
    std::vector<std::string> sent;
    const TrackRowItem inPlaylist{.id = "a", .title = "One", .gameTitle = "G", .isFavorite = true, .inPlaylist = true};
    const TrackRowItem plain{.id = "b", .title = "Two", .gameTitle = "G"};
    host.setContent([&] {
        ui::layout::Column([&] {
            TrackRow(
                inPlaylist, [&] { sent.push_back("play a"); }, [&] { sent.push_back("favorite a"); },
                [&] { sent.push_back("playlist a"); });
            TrackRow(
                plain, [&] { sent.push_back("play b"); }, [&] { sent.push_back("favorite b"); });
        });
    });
    auto click = [&](const std::string& description) {
        host.tester.performClick(host.tester.onNode(hasContentDescription(description)));
    };
    click("Remove from favorites");
    click("Remove from playlist");
    click("Add to favorites");
    EXPECT_TRUE(host.tester.onAllNodes(hasContentDescription("Add to playlist")).empty());
    host.tester.performClick(host.tester.onNode(ui::semantics::hasText("Two")));
    EXPECT_EQ(sent, (std::vector<std::string>{"favorite a", "playlist a", "favorite b", "play b"}));
}

}  // namespace
}  // namespace orv::feature::library
