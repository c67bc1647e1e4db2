#include "feature/library/ConsolesScreen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "feature/library/ConsoleGamesScreen.hpp"
#include "feature/library/LibraryRoutes.hpp"
#include "testing/fakes/FakeCatalogRepository.hpp"
#include "testing/fakes/RecordBuilders.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::feature::library {
namespace {

using core::model::Console;
using core::model::GameSystem;
using design::component::testing::ComponentHost;
using ui::semantics::hasContentDescription;
using ui::semantics::hasText;
using ui::semantics::TreeMode;

bool hasNode(const ComponentHost& host, const ui::semantics::SemanticsMatcher& matcher) {
    return !host.tester.onAllNodes(matcher, TreeMode::UNMERGED).empty();
}

struct Sent {
    std::vector<ConsolesIntent> intents;
    std::function<void(const ConsolesIntent&)> callback() {
        return [this](const ConsolesIntent& i) { intents.push_back(i); };
    }
};

TEST(ConsolesScreenTest, LoadingShowsTheLabelledSpinnerAndEmptyTheMessageAboveTheAddButton) {
    ComponentHost host({.width = 400, .height = 700, .density = {1}});
    Sent sent;
    ui::runtime::MutableState<ConsolesState> state{ConsolesState{}};
    ui::runtime::MutableState<bool> canAdd{true};
    host.setContent([&] { ConsolesScreen(state.value(), sent.callback(), {}, canAdd.value()); });
    EXPECT_TRUE(hasNode(host, hasContentDescription("Loading…")));
    EXPECT_FALSE(hasNode(host, hasText("Add consoles")));

    state.setValue(ConsolesState{.isLoading = false});
    host.tester.waitForIdle();
    const auto empty = host.boundsOfText("No games yet.");
    const auto add = host.boundsOfText("Add consoles");
    EXPECT_GE(add.top, empty.bottom + 12) << "the empty text, then 12 dp, then the button";
    host.tester.performClick(host.tester.onNode(hasText("Add consoles")));
    EXPECT_EQ(sent.intents, (std::vector<ConsolesIntent>{ConsolesIntent::AddConsoles{}}));

    canAdd.setValue(false);
    host.tester.waitForIdle();
    EXPECT_TRUE(hasNode(host, hasText("No games yet.")));
    EXPECT_FALSE(hasNode(host, hasText("Add consoles")));
}

TEST(ConsolesScreenTest, RowsNameTheConsoleItsSystemsWhenSeveralAndItsGames) {
    ComponentHost host({.width = 500, .height = 700, .density = {1}}, "de");
    Sent sent;
    const ConsolesState state{.isLoading = false,
                              .consoles = {{Console::NES, 5, 40}, {Console::GAME_BOY, 1, 3}, {Console::SNES, 2, 9}}};
    host.setContent([&] { ConsolesScreen(state, sent.callback()); });
    EXPECT_EQ(host.tester.onNode(hasText("NES")).texts,
              (std::vector<std::string>{"NES", "NES · Famicom Disk System", "5 Spiele"}));
    EXPECT_EQ(host.tester.onNode(hasText("Game Boy")).texts,
              (std::vector<std::string>{"Game Boy", "Game Boy · Game Boy Color", "1 Spiel"}));
    EXPECT_EQ(host.tester.onNode(hasText("SNES")).texts, (std::vector<std::string>{"SNES", "2 Spiele"}));
    EXPECT_LT(host.boundsOfText("NES").top, host.boundsOfText("Game Boy").top);
    EXPECT_LT(host.boundsOfText("Game Boy").top, host.boundsOfText("SNES").top);
    EXPECT_TRUE(hasNode(host, hasText("Konsolen")));
    EXPECT_FALSE(hasNode(host, hasText("Konsolen hinzufügen")));
}

TEST(ConsolesScreenTest, TheConsolesNameAndSystemsLineInJapanese) {
    ComponentHost host({.width = 500, .height = 700, .density = {1}}, "ja");
    Sent sent;
    const ConsolesState state{.isLoading = false, .consoles = {{Console::NES, 2, 4}, {Console::MEGA_DRIVE, 1, 3}}};
    host.setContent([&] { ConsolesScreen(state, sent.callback()); });
    EXPECT_EQ(host.tester.onNode(hasText("ファミコン")).texts,
              (std::vector<std::string>{"ファミコン", "ファミコン · ディスクシステム", "2本"}));
    EXPECT_EQ(host.tester.onNode(hasText("メガドライブ")).texts, (std::vector<std::string>{"メガドライブ", "1本"}));
}

TEST(ConsolesRouteTest, TwoQuickTapsAreTwoOpeningsAndTheAddButtonReachesItsCallback) {
    ComponentHost host({.width = 400, .height = 700, .density = {1}});
    auto main = host.tester.sharedDispatcher();
    auto catalog = std::make_shared<testing::fakes::FakeCatalogRepository>();
    catalog->games.set(
        {testing::fakes::gameOf("a", "A", GameSystem::FDS), testing::fakes::gameOf("b", "B", GameSystem::GBC)});
    auto model = host.tester.viewModelStore().getOrCreate<ConsolesViewModel>(
        "", [&] { return std::make_shared<ConsolesViewModel>(catalog, main); });
    std::vector<std::string> calls;
    ui::runtime::MutableState<bool> offered{true};
    host.setContent([&] {
        std::function<void()> onAdd;
        if (offered.value())
            onAdd = [&calls] { calls.push_back("add"); };
        ConsolesRoute(
            model, [&calls](Console console) { calls.push_back(std::string(core::model::nameOf(console))); }, {},
            onAdd);
    });
    const auto gameBoy = host.tester.onNode(hasText("Game Boy"));
    host.tester.performClick(gameBoy);
    host.tester.performClick(gameBoy);
    host.tester.performClick(host.tester.onNode(hasText("NES")));
    host.tester.performClick(host.tester.onNode(hasText("Add consoles")));
    host.tester.waitForIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"GAME_BOY", "GAME_BOY", "NES", "add"}));

    offered.setValue(false);
    host.tester.waitForIdle();
    EXPECT_FALSE(hasNode(host, hasText("Add consoles")));
}

TEST(ConsoleGamesScreenTest, TheConsolesNameIsTheTitleAndBackCallsOnBackWithoutAnIntent) {
    ComponentHost host({.width = 400, .height = 700, .density = {1}});
    std::vector<LibraryIntent> intents;
    int backs = 0;
    LibraryState state;  // loading: the library part's spinner under the title bar
    host.setContent([&] {
        ConsoleGamesScreen(
            Console::MASTER_SYSTEM, state, [&](const LibraryIntent& i) { intents.push_back(i); }, [&] { ++backs; });
    });
    const auto title = host.boundsOfText("Master System");
    const auto spinner = host.tester.onNode(hasContentDescription("Loading…"), TreeMode::UNMERGED).boundsInRoot;
    EXPECT_GT(spinner.top, title.bottom);
    host.tester.performClick(host.tester.onNode(hasContentDescription("Back")));
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(intents.empty());
}

TEST(ConsoleGamesRouteTest, AConsolesGamesOpenThroughTheRouteAndItsFilterIsNeverShown) {
    ComponentHost host({.width = 400, .height = 700, .density = {1}});
    auto main = host.tester.sharedDispatcher();
    auto catalog = std::make_shared<testing::fakes::FakeCatalogRepository>();
    catalog->games.set({testing::fakes::gameOf("gb", "Glass Meadow", GameSystem::GB),
                        testing::fakes::gameOf("gbc", "Tidewake", GameSystem::GBC),
                        testing::fakes::gameOf("nes", "Lantern", GameSystem::NES)});
    auto model = host.tester.viewModelStore().getOrCreate<LibraryViewModel>("", [&] {
        return std::make_shared<LibraryViewModel>(
            catalog, std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
            std::make_shared<core::userdata::UnsavedPlaylistRepository>(), Console::GAME_BOY, main, main);
    });
    std::vector<std::string> opened;
    int backs = 0;
    host.setContent([&] {
        ConsoleGamesRoute(
            Console::GAME_BOY, model, [&](const std::string& id) { opened.push_back(id); }, [&] { ++backs; });
    });
    EXPECT_TRUE(hasNode(host, hasText("Game Boy")));
    EXPECT_TRUE(hasNode(host, hasText("Glass Meadow")));
    EXPECT_TRUE(hasNode(host, hasText("Tidewake")));
    EXPECT_FALSE(hasNode(host, hasText("Lantern")));
    EXPECT_FALSE(hasNode(host, hasText("All"))) << "one console: no filter";
    host.tester.performClick(host.tester.onNode(hasText("Tidewake")));
    host.tester.waitForIdle();
    host.tester.performClick(host.tester.onNode(hasContentDescription("Back")));
    EXPECT_EQ(opened, std::vector<std::string>{"gbc"});
    EXPECT_EQ(backs, 1);
}

}  // namespace
}  // namespace orv::feature::library
