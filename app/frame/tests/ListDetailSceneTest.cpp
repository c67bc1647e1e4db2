#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame/ListDetailScene.hpp"
#include "design/layout/OrvelBreakpoints.hpp"
#include "ui/layout/Box.hpp"
#include "ui/navigation/NavDisplay.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::app::frame {
namespace {

using ui::layout::Box;
using ui::layout::Modifier;
using ui::unit::Dp;

Entry entry(NavKey key, ui::navigation::NavMetadata metadata, std::string contentKey) {
    return Entry{.key = std::move(key), .contentKey = std::move(contentKey), .metadata = std::move(metadata)};
}

TEST(ListDetailSceneTest, aSceneOnlyForTwoPanesWithADetailOnTopOfAList) {
    const Entry library = entry(LibraryKey{}, ListDetail::listPane(), "library");
    const Entry search = entry(SearchKey{}, ListDetail::listPane(), "search");
    const Entry detailA = entry(GameDetailKey{"a"}, ListDetail::detailPane(), "a");
    const Entry detailB = entry(GameDetailKey{"b"}, ListDetail::detailPane(), "b");
    const Entry settings = entry(SettingsKey{}, {}, "settings");
    const Entry otherCase = entry(GameDetailKey{"c"}, {{ListDetail::roleKey, std::string("Detail")}}, "c");
    const Entry notText = entry(GameDetailKey{"d"}, {{ListDetail::roleKey, 1}}, "d");
    struct Case {
        const char* name;
        bool twoPane;
        std::vector<Entry> entries;
        bool scene;
    };
    for (const Case& c : {
             Case{"one pane", false, {library, detailA}, false},
             Case{"one entry", true, {detailA}, false},
             Case{"list and detail", true, {library, detailA}, true},
             Case{"search and detail", true, {library, search, detailA}, true},
             Case{"no role on top", true, {library, settings}, false},
             Case{"detail below the list", true, {detailA, library}, false},
             Case{"a list lower down", true, {library, settings, detailA}, false},
             Case{"a detail under a detail", true, {library, detailA, detailB}, false},
             Case{"a role of other case", true, {library, otherCase}, false},
             Case{"a role that is no text", true, {library, notText}, false},
         }) {
        SCOPED_TRACE(c.name);
        auto scene = ListDetailSceneStrategy(c.twoPane).calculateScene(c.entries);
        ASSERT_EQ(scene != nullptr, c.scene);
        if (!scene)
            continue;
        const size_t n = c.entries.size();
        EXPECT_EQ(scene->entries(), (std::vector<Entry>{c.entries[n - 2], c.entries[n - 1]}));
        EXPECT_EQ(scene->previousEntries(), std::vector<Entry>(c.entries.begin(), c.entries.end() - 1));
    }

    // A replaced detail keeps the scene's key; the scenes differ.
    ListDetailSceneStrategy strategy(true);
    auto withA = std::dynamic_pointer_cast<const ListDetailScene>(strategy.calculateScene({library, detailA}));
    auto withB = std::dynamic_pointer_cast<const ListDetailScene>(strategy.calculateScene({library, detailB}));
    auto withAAgain = std::dynamic_pointer_cast<const ListDetailScene>(strategy.calculateScene({library, detailA}));
    EXPECT_EQ(withA->key(), withB->key());
    EXPECT_FALSE(*withA == *withB);
    EXPECT_TRUE(*withA == *withAAgain);
}

TEST(ListDetailSceneTest, theListPaneIsAThirdOfTheWidthWithinItsBoundsAndTheDetailTakesTheRest) {
    using design::layout::OrvelBreakpoints;
    EXPECT_EQ(OrvelBreakpoints::listPaneWidth(Dp{840.f}), Dp{340.f});
    EXPECT_FLOAT_EQ(OrvelBreakpoints::listPaneWidth(Dp{1000.f}).value, 360.f);
    EXPECT_EQ(OrvelBreakpoints::listPaneWidth(Dp{1440.f}), Dp{440.f});

    ui::test::ComposeTester tester({.width = 840, .height = 480});
    ui::navigation::NavBackStack<NavKey> stack{LibraryKey{}, GameDetailKey{"a"}};
    tester.setContent([&] {
        ui::navigation::NavDisplay(
            stack, ui::navigation::NavDisplayOptions<NavKey>{
                       .sceneStrategies = {std::make_shared<ListDetailSceneStrategy>(true)},
                       .entryProvider = [](const NavKey& key) {
                           bool list = std::holds_alternative<LibraryKey>(key);
                           return Entry{.key = key,
                                        .metadata = list ? ListDetail::listPane() : ListDetail::detailPane(),
                                        .content = [](const NavKey& shown) {
                                            Box(Modifier().fillMaxSize().testTag(toString(shown)));
                                        }};
                       }});
    });
    EXPECT_EQ(tester.onNodeWithTag("LibraryKey").boundsInRoot, (ui::unit::IntRect{0, 0, 340, 480}));
    EXPECT_EQ(tester.onNodeWithTag("GameDetailKey(gameId=a)").boundsInRoot, (ui::unit::IntRect{352, 0, 840, 480}));
}

}  // namespace
}  // namespace orv::app::frame
