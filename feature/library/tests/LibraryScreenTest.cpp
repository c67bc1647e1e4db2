#include "feature/library/LibraryScreen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "feature/library/ConsoleFilter.hpp"
#include "feature/library/LibraryRoutes.hpp"
#include "testing/fakes/FakeCatalogRepository.hpp"
#include "testing/fakes/RecordBuilders.hpp"
#include "ui/lazy/LazyListScope.hpp"
#include "ui/semantics/GroupsAndProgress.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::feature::library {
namespace {

using core::model::Console;
using core::model::GameSystem;
using design::component::testing::ComponentHost;
using ui::layout::Modifier;
using ui::runtime::AnyKey;
using ui::semantics::hasContentDescription;
using ui::semantics::hasText;
using ui::semantics::TreeMode;
using A = LibraryArrangement;
const auto& dark = design::theme::DarkOrvelColors;

GameListItem item(const std::string& id, const std::string& title, std::optional<std::string> publisher = {},
                  int tracks = 3) {
    return {.id = id,
            .title = title,
            .system = GameSystem::FDS,
            .publisher = std::move(publisher),
            .trackCount = tracks,
            .artwork = "emblem:" + id};
}

LibraryState shown(A arrangement, std::vector<GameSection> sections, std::vector<Console> consoles = {Console::NES}) {
    return {.isLoading = false,
            .arrangement = arrangement,
            .sections = std::move(sections),
            .consoles = std::move(consoles)};
}

struct Sent {
    std::vector<LibraryIntent> intents;
    std::function<void(const LibraryIntent&)> callback() {
        return [this](const LibraryIntent& i) { intents.push_back(i); };
    }
};

bool hasNode(const ComponentHost& host, const ui::semantics::SemanticsMatcher& matcher) {
    return !host.tester.onAllNodes(matcher, TreeMode::UNMERGED).empty();
}

// The text of the selected segment of the rows of segments shown, in order.
std::vector<std::string> selectedSegments(const ComponentHost& host) {
    std::vector<std::string> out;
    for (const auto& node : host.tester.onAllNodes(ui::semantics::hasRole(ui::layout::Role::RADIO_BUTTON))) {
        if (node.config.selected == true && !node.texts.empty())
            out.push_back(node.texts[0]);
    }
    return out;
}

TEST(LibraryScreenTest, TheRowsCarryFixedKeysBesideGameKeysSoAGameCalledArrangementIsListed) {
    struct Case {
        std::string name;
        LibraryState state;
        std::vector<std::string> keys;
        std::vector<ListItemType> types;
    };
    using T = ListItemType;
    const std::vector<GameSection> two = {{"1986", {item("a", "Alpha"), item("arrangement", "Arrangement")}},
                                          {std::nullopt, {item("consoles", "Consoles")}}};
    LibraryState nothing = shown(A::TITLE, {});
    nothing.query = "zzz";
    LibraryState loading = nothing;
    loading.isLoading = true;
    const std::vector<Case> cases = {
        {"two consoles, headings",
         shown(A::YEAR, two, {Console::NES, Console::SNES}),
         {"consoles", "arrangement", "heading:0", "game:a", "game:arrangement", "heading:1", "game:consoles"},
         {T::CONSOLES, T::ARRANGEMENT, T::HEADING, T::GAME, T::GAME, T::HEADING, T::GAME}},
        {"one console, no headings under TITLE",
         shown(A::TITLE, {{std::nullopt, {item("a", "Alpha"), item("arrangement", "Arrangement")}}}),
         {"arrangement", "game:a", "game:arrangement"},
         {T::ARRANGEMENT, T::GAME, T::GAME}},
        {"no console at all",
         shown(A::PUBLISHER, {{"Acme", {item("a", "Alpha")}}}, {}),
         {"arrangement", "heading:0", "game:a"},
         {T::ARRANGEMENT, T::HEADING, T::GAME}},
        {"a query without matches", nothing, {"arrangement", "nothing-found"}, {T::ARRANGEMENT, T::MESSAGE}},
        {"still loading", loading, {"arrangement"}, {T::ARRANGEMENT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::lazy::LazyListScope scope;
        libraryRows(
            scope, c.state, [](const LibraryIntent&) {}, nullptr, "Unknown");
        const ui::lazy::LazyListItems items = std::move(scope).build();
        ASSERT_EQ(items.count(), static_cast<int>(c.keys.size()));
        for (int i = 0; i < items.count(); ++i) {
            EXPECT_EQ(items.keyAt(i), AnyKey::of(c.keys[static_cast<std::size_t>(i)])) << i;
            EXPECT_EQ(items.typeAt(i), contentTypeOf(c.types[static_cast<std::size_t>(i)])) << i;
        }
    }
}

TEST(LibraryScreenTest, TheLabelsFollowTheSectionsFromTheFirstSectionRow) {
    const std::vector<GameSection> years = {{"1986", {item("a", "Alpha"), item("b", "Bravo")}},
                                            {std::nullopt, {item("c", "Charlie")}}};
    const std::vector<GameSection> titles = {{std::nullopt, {item("z", "Zelda"), item("e", "éclair")}}};
    struct Case {
        std::string name;
        RowLabel label;
        std::vector<std::pair<int, std::optional<std::string>>> expected;
    };
    const std::vector<Case> cases = {
        // Filter 0, control 1, heading 2, games 3 and 4, heading 5, game 6.
        {"headings, f = 2",
         libraryLabels(years, true, 2, "Unknown"),
         {{0, "1986"}, {1, "1986"}, {2, "1986"}, {4, "1986"}, {5, "Unknown"}, {6, "Unknown"}, {400, "Unknown"}}},
        {"headings, f = 1", libraryLabels(years, true, 1, "Unknown"), {{0, "1986"}, {3, "1986"}, {4, "Unknown"}}},
        // Control 0, games 1 and 2.
        {"TITLE, f = 1",
         libraryLabels(titles, false, 1, "Unknown"),
         {{0, "Z"}, {1, "Z"}, {2, "E"}, {3, std::nullopt}, {400, std::nullopt}}},
        {"no sections", libraryLabels({}, true, 2, "Unknown"), {{0, std::nullopt}, {2, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [position, label] : c.expected)
            EXPECT_EQ(c.label(position), label) << position;
    }
}

TEST(LibraryScreenTest, LoadingBeatsEmptyAndNeitherDrawsTheControls) {
    ComponentHost host({.width = 400, .height = 700, .density = {1}});
    Sent sent;
    LibraryState state;
    state.consoles = {Console::NES, Console::SNES};
    ui::runtime::MutableState<LibraryState> current(state);
    host.setContent([&] { LibraryScreen(current.value(), sent.callback()); });
    EXPECT_TRUE(hasNode(host, hasContentDescription("Loading…")));
    EXPECT_FALSE(hasNode(host, hasText("No games yet.")));
    EXPECT_FALSE(hasNode(host, hasText("Title")));
    EXPECT_FALSE(hasNode(host, hasText("All")));

    state.isLoading = false;
    current.setValue(state);
    host.tester.waitForIdle();
    EXPECT_TRUE(hasNode(host, hasText("No games yet.")));
    EXPECT_FALSE(hasNode(host, hasText("Title")));
    EXPECT_FALSE(hasNode(host, hasText("All")));

    state.query = "  ";
    current.setValue(state);
    host.tester.waitForIdle();
    EXPECT_TRUE(hasNode(host, hasText("No games yet."))) << "a blank query is no search";
    EXPECT_TRUE(sent.intents.empty());
}

// A catalog that cannot be read says so where the spinner or the empty message would be; rows it had stay.
TEST(LibraryScreenTest, ACatalogThatCannotBeReadSaysSoInsteadOfLoadingOrEmpty) {
    const std::string cannotRead =
        "The library cannot be read right now: another program may be using it, or the disk is full. Orveltide tries "
        "again by itself.";
    ComponentHost host({.width = 400, .height = 700, .density = {1}});
    Sent sent;
    LibraryState state;
    state.cannotRead = true;
    ui::runtime::MutableState<LibraryState> current(state);
    host.setContent([&] { LibraryScreen(current.value(), sent.callback()); });
    EXPECT_TRUE(hasNode(host, hasText(cannotRead)));
    EXPECT_FALSE(hasNode(host, hasContentDescription("Loading…")));

    state.isLoading = false;
    current.setValue(state);
    host.tester.waitForIdle();
    EXPECT_TRUE(hasNode(host, hasText(cannotRead)));
    EXPECT_FALSE(hasNode(host, hasText("No games yet.")));

    state.cannotRead = false;
    current.setValue(state);
    host.tester.waitForIdle();
    EXPECT_FALSE(hasNode(host, hasText(cannotRead)));
    EXPECT_TRUE(hasNode(host, hasText("No games yet.")));
}

TEST(LibraryScreenTest, TheSecondLineShowsThePublisherOrTheSystemThenTheTrackCount) {
    struct Case {
        A arrangement;
        std::optional<std::string> publisher;
        int tracks;
        std::string first;
        std::string suffix;
    };
    for (const Case& c :
         {Case{A::TITLE, "Acme", 1, "Acme", " · 1 track"}, Case{A::YEAR, "Acme", 12, "Acme", " · 12 tracks"},
          Case{A::DEVELOPER, "Acme", 12, "Acme", " · 12 tracks"},
          Case{A::PUBLISHER, "Acme", 12, "Famicom Disk System", " · 12 tracks"},
          Case{A::TITLE, std::nullopt, 2, "Famicom Disk System", " · 2 tracks"}}) {
        SCOPED_TRACE(c.first + c.suffix);
        ComponentHost host({.width = 400, .height = 700, .density = {1}});
        Sent sent;
        const LibraryState state = shown(c.arrangement, {{"H", {item("g", "Glass Meadow", c.publisher, c.tracks)}}});
        host.setContent([&] { LibraryScreen(state, sent.callback()); });
        const auto row = host.tester.onNode(hasText("Glass Meadow"));
        EXPECT_EQ(row.texts, (std::vector<std::string>{"Glass Meadow", c.first, c.suffix}));
    }
}

TEST(LibraryScreenTest, TheRowActionsFollowTheMarksAndEachSendsItsIntent) {
    ComponentHost host({.width = 400, .height = 700, .density = {1}});
    Sent sent;
    GameListItem whole = item("w", "Whole");
    whole.inPlaylist = true;
    whole.isFavorite = true;
    const LibraryState state = shown(A::TITLE, {{std::nullopt, {item("p", "Partly"), whole}}});
    host.setContent([&] { LibraryScreen(state, sent.callback()); });
    const auto removes = host.tester.onAllNodes(hasContentDescription("Remove from playlist"), TreeMode::UNMERGED);
    const auto adds = host.tester.onAllNodes(hasContentDescription("Add to playlist"), TreeMode::UNMERGED);
    ASSERT_EQ(removes.size(), 1u);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_GT(removes[0].boundsInRoot.top, adds[0].boundsInRoot.top) << "TAKE_OUT on the whole game's row";
    host.tester.performClick(adds[0]);
    host.tester.performClick(host.tester.onNode(hasContentDescription("Add to favorites")));
    host.tester.performClick(host.tester.onNode(hasContentDescription("Remove from favorites")));
    host.tester.performClick(host.tester.onNode(hasText("Title")));
    host.tester.performClick(host.tester.onNode(hasText("Publisher")));
    EXPECT_EQ(sent.intents,
              (std::vector<LibraryIntent>{LibraryIntent::TogglePlaylist{"p"}, LibraryIntent::ToggleFavorite{"p"},
                                          LibraryIntent::ToggleFavorite{"w"}, LibraryIntent::Arrange{A::TITLE},
                                          LibraryIntent::Arrange{A::PUBLISHER}}));
}

TEST(LibraryScreenTest, ARowTapWhileTheFieldHasTheFocusClearsItAndOpensTheGameOnce) {
    ComponentHost host({.width = 400, .height = 700, .density = {1}});
    Sent sent;
    const LibraryState state = shown(A::TITLE, {{std::nullopt, {item("g", "Glass Meadow")}}});
    host.setContent([&] { LibraryScreen(state, sent.callback()); });
    host.tester.performClick(host.tester.onNode(ui::semantics::hasTestTag("list-search")));
    ASSERT_EQ(host.tester.onNodeWithTag("list-search").config.focused, true);
    host.tester.performClick(host.tester.onNode(hasText("Glass Meadow")));
    EXPECT_EQ(host.tester.onNodeWithTag("list-search").config.focused, false);
    EXPECT_EQ(sent.intents, (std::vector<LibraryIntent>{LibraryIntent::OpenGame{"g"}}));
}

TEST(LibraryScreenTest, TheFilterTheHeadingsAndTheSearchSendTheirIntents) {
    ComponentHost host({.width = 400, .height = 700, .density = {1}});
    Sent sent;
    LibraryState state = shown(A::YEAR, {{"1986", {item("a", "Alpha")}}, {std::nullopt, {item("b", "Bravo")}}},
                               {Console::NES, Console::GAME_BOY});
    state.console = Console::GAME_BOY;
    host.setContent([&] { LibraryScreen(state, sent.callback()); });
    host.tester.performClick(host.tester.onNode(hasText("NES")));
    host.tester.performClick(host.tester.onNode(hasText("All")));
    EXPECT_EQ(selectedSegments(host), (std::vector<std::string>{"Game Boy", "Year"}));
    // The heading of the games without a year, in the accent label style, marked as a heading.
    const auto unknown = host.tester.onNode(hasText("Unknown"), TreeMode::UNMERGED);
    EXPECT_TRUE(ui::semantics::isHeading().matches(unknown));
    EXPECT_NE(host.inkBox(unknown.boundsInRoot, dark.accent), ui::unit::IntRect{});
    EXPECT_TRUE(ui::semantics::isHeading().matches(host.tester.onNode(hasText("1986"), TreeMode::UNMERGED)));

    host.tester.performClick(host.tester.onNode(ui::semantics::hasTestTag("list-search")));
    host.tester.typeText("z");
    host.tester.waitForIdle();
    EXPECT_EQ(sent.intents, (std::vector<LibraryIntent>{LibraryIntent::FilterByConsole{Console::NES},
                                                        LibraryIntent::FilterByConsole{std::nullopt},
                                                        LibraryIntent::QueryChanged{"z"}}));
}

TEST(ConsoleFilterTest, TheSegmentsFollowTheGivenOrderAndATapReportsItsConsole) {
    struct Case {
        std::string name;
        std::vector<Console> consoles;
        std::optional<Console> selected;
        std::vector<std::string> labels;
        std::string selectedLabel;
        std::string tapped;
        std::optional<Console> reported;
    };
    const std::vector<Case> cases = {
        {"none offered", {}, std::nullopt, {"All"}, "All", "All", std::nullopt},
        {"NES and SNES, SNES selected",
         {Console::NES, Console::SNES},
         Console::SNES,
         {"All", "NES", "SNES"},
         "SNES",
         "NES",
         Console::NES},
        {"a selection not offered",
         {Console::NES, Console::SNES},
         Console::GAME_GEAR,
         {"All", "NES", "SNES"},
         "All",
         "SNES",
         Console::SNES},
        {"the selected one again",
         {Console::SNES, Console::NES},
         Console::NES,
         {"All", "SNES", "NES"},
         "NES",
         "NES",
         Console::NES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentHost host({.width = 600, .height = 200, .density = {1}});
        std::vector<std::optional<Console>> reported;
        host.setContent([&] {
            ConsoleFilter(c.consoles, c.selected, [&](std::optional<Console> console) { reported.push_back(console); });
        });
        std::vector<ui::unit::IntRect> bounds;
        for (const std::string& label : c.labels)
            bounds.push_back(host.boundsOfText(label));
        for (std::size_t i = 1; i < bounds.size(); ++i)
            EXPECT_GT(bounds[i].left, bounds[i - 1].left) << "in the order given";
        EXPECT_EQ(selectedSegments(host), std::vector<std::string>{c.selectedLabel});
        host.tester.performClick(host.tester.onNode(hasText(c.tapped)));
        EXPECT_EQ(reported, (std::vector<std::optional<Console>>{c.reported}));
    }
}

TEST(LibraryRouteTest, TheEffectCallsTheCallbackCurrentWhenItArrives) {
    ComponentHost host({.width = 400, .height = 700, .density = {1}});
    auto main = host.tester.sharedDispatcher();
    auto catalog = std::make_shared<testing::fakes::FakeCatalogRepository>();
    catalog->games.set({testing::fakes::gameOf("g1", "Glass Meadow"), testing::fakes::gameOf("g2", "Tidewake")});
    auto model = host.tester.viewModelStore().getOrCreate<LibraryViewModel>("", [&] {
        return std::make_shared<LibraryViewModel>(
            catalog, std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
            std::make_shared<core::userdata::UnsavedPlaylistRepository>(), std::nullopt, main, main);
    });
    ui::runtime::MutableState<int> version(1);
    std::vector<std::string> opened;
    host.setContent([&] {
        const int v = version.value();
        LibraryRoute(model, [&opened, v](const std::string& id) { opened.push_back(id + " " + std::to_string(v)); });
    });
    host.tester.performClick(host.tester.onNode(hasText("Glass Meadow")));
    version.setValue(2);
    host.tester.waitForIdle();
    host.tester.performClick(host.tester.onNode(hasText("Tidewake")));
    host.tester.waitForIdle();
    EXPECT_EQ(opened, (std::vector<std::string>{"g1 1", "g2 2"}));
}

}  // namespace
}  // namespace orv::feature::library
