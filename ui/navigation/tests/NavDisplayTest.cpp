/*
 * Drives the navigation display through a tester and checks which state lasts as long as a
 * composition, a scene or a stack element. Shown screens record their list state, model and
 * remembered number by key, and write disposals and clears to one shared log. A test changes the
 * stack, lets the tester settle, then compares the recorded objects and tagged nodes with what it
 * saw before. The maps hold the latest composition under a key, so an earlier object has to be
 * copied out before an equal key is shown again.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/lifecycle/ViewModel.hpp"
#include "ui/navigation/NavDisplay.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::navigation {
namespace {

using layout::Box;
using layout::Modifier;
using test::ComposeTester;
using Log = std::shared_ptr<std::vector<std::string>>;
using namespace unit::literals;

// A screen's model: numbered as made, logging when cleared.
class ScreenModel : public lifecycle::ViewModel {
  public:
    ScreenModel(std::string name, int number, Log log) : name(std::move(name)), number(number), log_(std::move(log)) {}
    const std::string name;
    const int number;

  protected:
    void onCleared() override { log_->push_back(name + " cleared"); }

  private:
    Log log_;
};

// Every key shows a 1,000-row list tagged with the key, with its own model; what each shown screen holds is
// recorded under its key (the last composition's).
struct Screens {
    Log log = std::make_shared<std::vector<std::string>>();
    // Counts models and remembered numbers alike, so no two values repeat: the first screen gets
    // model 1 and remembers 200.
    int modelsMade = 0;
    std::map<std::string, lazy::LazyListState> lists;
    std::map<std::string, std::shared_ptr<ScreenModel>> models;
    std::map<std::string, int> remembered;

    NavEntry<std::string> entry(const std::string& key) {
        return {.key = key, .content = [this](const std::string& shown) { screen(shown); }};
    }

    void screen(const std::string& key) {
        auto state = lazy::rememberLazyListState();
        lists.insert_or_assign(key, state);
        models[key] =
            lifecycle::viewModel<ScreenModel>([&] { return std::make_shared<ScreenModel>(key, ++modelsMade, log); });
        remembered[key] = runtime::remember([this] { return ++modelsMade * 100; });
        // The clean-up holds its own copies of log and key. The tests declare the tester before
        // Screens, so the tester is destroyed later, and a clean-up run then could not reach a
        // member of Screens.
        runtime::DisposableEffect(0, [log = log, key](runtime::DisposableEffectScope& scope) {
            return scope.onDispose([log, key] { log->push_back(key + " disposed"); });
        });
        lazy::LazyColumn(Modifier().fillMaxSize().testTag(key), {.state = state}, [](lazy::LazyListScope& list) {
            list.items(1000, [](const lazy::LazyItemScope&, int) { Box(Modifier().fillMaxWidth().height(20_dp)); });
        });
    }

    std::function<NavEntry<std::string>(const std::string&)> provider() {
        return [this](const std::string& key) { return entry(key); };
    }
};

bool shown(const ComposeTester& tester, const std::string& tag) {
    return !tester.onAllNodesWithTag(tag).empty();
}

TEST(NavDisplayTest, showsTheTopEntryGoesBackAndGivesTheEntryBelowItsPlaceAgain) {
    ComposeTester tester({.width = 320, .height = 480});
    Screens screens;
    NavBackStack<std::string> stack{"A"};
    int backs = 0;
    tester.setContent([&] {
        NavDisplay(stack, NavDisplayOptions<std::string>{.onBack =
                                                             [&] {
                                                                 ++backs;
                                                                 stack.removeLast();
                                                             },
                                                         .entryProvider = screens.provider()});
    });
    // With A alone the scene has no previous entries, so the display's back handler is off and
    // onBack is not called.
    EXPECT_FALSE(tester.pressBack()) << "nothing to go back to";
    // At 20 px a row this is 810 px down a 20,000 px list, a place no fresh list state would have.
    screens.lists.at("A").requestScrollToItem(40, 10);
    tester.waitForIdle();
    auto modelOfA = screens.models.at("A");

    stack.add("B");
    tester.waitForIdle();
    EXPECT_FALSE(shown(tester, "A"));
    EXPECT_TRUE(shown(tester, "B"));
    // A's content is gone but its element is still on the stack, so onPop is not told and the
    // model stays.
    EXPECT_EQ(*screens.log, (std::vector<std::string>{"A disposed"}));

    // The checks that follow do not wait, so they rely on pressBack settling the composition.
    EXPECT_TRUE(tester.pressBack());
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(shown(tester, "A"));
    EXPECT_FALSE(shown(tester, "B"));
    // The map now holds the state of A's new composition; the place came back through what was
    // saved under A's content key.
    EXPECT_EQ(screens.lists.at("A").firstVisibleItemIndex(), 40);
    EXPECT_EQ(screens.lists.at("A").firstVisibleItemScrollOffset(), 10);
    EXPECT_EQ(screens.models.at("A"), modelOfA);
    EXPECT_FALSE(modelOfA->isCleared());
    // B's model goes once, after its screen's clean-up.
    EXPECT_EQ(*screens.log, (std::vector<std::string>{"A disposed", "B disposed", "B cleared"}));
    EXPECT_TRUE(screens.models.at("B")->isCleared());
    tester.waitForIdle();
    // A further turn must not report B again: the tracker replaced its list of shown keys after
    // the pop.
    EXPECT_EQ(screens.log->size(), 3u);

    // Pushed again, B is a new element: a new model at the top of its list.
    stack.add("B");
    tester.waitForIdle();
    // The map held the cleared B until this composition stored another, so an uncleared model has
    // to be a new one.
    EXPECT_FALSE(screens.models.at("B")->isCleared());
    EXPECT_EQ(screens.lists.at("B").firstVisibleItemIndex(), 0);
}

TEST(NavDisplayTest, twoEqualKeysOnTheStackKeepTheirOwnModelsAndPlaces) {
    ComposeTester tester({.width = 320, .height = 480});
    Screens screens;
    NavBackStack<std::string> stack{"L", "D(a)"};
    tester.setContent([&] { NavDisplay(stack, NavDisplayOptions<std::string>{.entryProvider = screens.provider()}); });
    screens.lists.at("D(a)").requestScrollToItem(12, 0);
    tester.waitForIdle();
    // Taken now, as the upper D(a) will overwrite this map slot.
    auto lower = screens.models.at("D(a)");

    stack.add("S");
    stack.add("D(a)");
    tester.waitForIdle();
    auto upper = screens.models.at("D(a)");
    // The element ids keep the content keys apart: with ids counted from 1 they are D(a)#2 and
    // D(a)#4, each with its own store.
    EXPECT_NE(upper, lower);
    EXPECT_EQ(screens.lists.at("D(a)").firstVisibleItemIndex(), 0);
    screens.lists.at("D(a)").requestScrollToItem(30, 0);
    tester.waitForIdle();

    EXPECT_TRUE(tester.pressBack());
    EXPECT_TRUE(upper->isCleared());
    EXPECT_FALSE(lower->isCleared());
    // The first back uncovered S; this one removes S and composes the lower D(a), which puts its
    // own model into the map again.
    EXPECT_TRUE(tester.pressBack());
    EXPECT_EQ(screens.models.at("D(a)"), lower);
    EXPECT_FALSE(lower->isCleared());
    // 12 is the lower entry's place; 30 would mean that the two shared their saved state.
    EXPECT_EQ(screens.lists.at("D(a)").firstVisibleItemIndex(), 12);
    EXPECT_EQ(std::count(screens.log->begin(), screens.log->end(), "D(a) cleared"), 1);
}

// Shows a detail ("D" keys) beside the list ("L") below it: the list 100 px wide.
class ListDetailStrategy final : public SceneStrategy<std::string> {
  public:
    // The strategy passes exactly two entries, list then detail; content() indexes them without a
    // check.
    class TwoPanes final : public Scene<std::string> {
      public:
        TwoPanes(std::vector<NavEntry<std::string>> entries, std::vector<NavEntry<std::string>> previous)
            : entries_(std::move(entries)), previous_(std::move(previous)) {}
        // Built from the list's content key alone, so swapping the detail leaves it as it was. It
        // differs from SinglePaneScene's key for the same entry, so a move between the two scenes
        // composes the list anew.
        runtime::AnyKey key() const override { return runtime::AnyKey::of("two panes " + entries_[0].contentKey); }
        const std::vector<NavEntry<std::string>>& entries() const override { return entries_; }
        const std::vector<NavEntry<std::string>>& previousEntries() const override { return previous_; }
        void content() const override {
            layout::Row(Modifier().fillMaxSize(), [&] {
                Box(Modifier().width(100_dp).fillMaxHeight(), [&] { entries_[0].Content(); });
                Box(Modifier().weight(1.f).fillMaxHeight(), [&] { entries_[1].Content(); });
            });
        }

      private:
        std::vector<NavEntry<std::string>> entries_;
        std::vector<NavEntry<std::string>> previous_;
    };

    std::shared_ptr<const Scene<std::string>> calculateScene(
        const std::vector<NavEntry<std::string>>& entries) const override {
        size_t n = entries.size();
        // The size test comes first, since n - 2 would wrap for an empty or one-entry stack. {L,
        // D(a)} gets two panes; {L} and {L, S} fall back to the single pane.
        if (n < 2 || entries[n - 1].key.front() != 'D' || entries[n - 2].key != "L")
            return nullptr;
        // The previous entries are the stack without its top, {L} for {L, D(a)}, so the scene can
        // go back and doing so takes away just the detail.
        return std::make_shared<TwoPanes>(std::vector{entries[n - 2], entries[n - 1]},
                                          std::vector(entries.begin(), entries.end() - 1));
    }
};

TEST(NavDisplayTest, aListDetailStrategyShowsBothAndAReplacedDetailKeepsTheListPane) {
    ComposeTester tester({.width = 320, .height = 480});
    Screens screens;
    NavBackStack<std::string> stack{"L"};
    tester.setContent([&] {
        NavDisplay(stack, NavDisplayOptions<std::string>{
                              .sceneStrategies = {std::make_shared<ListDetailStrategy>()},
                              .entryProvider = screens.provider(),
                          });
    });
    screens.lists.at("L").requestScrollToItem(25, 4);
    tester.waitForIdle();
    auto listModel = screens.models.at("L");

    // The list moves from its own scene into the two panes with its place and model.
    stack.add("D(a)");
    tester.waitForIdle();
    EXPECT_EQ(tester.onNodeWithTag("L").boundsInRoot, (unit::IntRect{0, 0, 100, 480}));
    // The weighted pane takes what the fixed one leaves: 320 - 100 = 220 px.
    EXPECT_EQ(tester.onNodeWithTag("D(a)").boundsInRoot, (unit::IntRect{100, 0, 320, 480}));
    EXPECT_EQ(screens.lists.at("L").firstVisibleItemIndex(), 25);
    EXPECT_EQ(screens.lists.at("L").firstVisibleItemScrollOffset(), 4);
    EXPECT_EQ(screens.models.at("L"), listModel);
    // Read after the move: entering the two panes changed the scene key, so the list remembered a
    // new number, 300 in place of 200.
    int listRemembered = screens.remembered.at("L");

    // Replacing the detail keeps the scene, so the list pane keeps even what it only remembers.
    stack.removeLast();
    // No wait between the two changes, so the next composition sees {L, D(b)}; one that saw {L}
    // alone would switch scenes and lose the remembered number.
    stack.add("D(b)");
    tester.waitForIdle();
    EXPECT_TRUE(shown(tester, "D(b)"));
    EXPECT_FALSE(shown(tester, "D(a)"));
    EXPECT_EQ(screens.remembered.at("L"), listRemembered);
    EXPECT_TRUE(screens.models.at("D(a)")->isCleared());
    EXPECT_FALSE(listModel->isCleared());

    // Back from the two panes leaves the list alone.
    EXPECT_TRUE(tester.pressBack());
    EXPECT_EQ(tester.onNodeWithTag("L").boundsInRoot, (unit::IntRect{0, 0, 320, 480}));
    EXPECT_FALSE(tester.pressBack());
}

TEST(NavDisplayTest, anEmptyStackOrNoProviderIsAnError) {
    ComposeTester tester;
    // NavBackStack has no default constructor, so empty braces pick the initializer-list one and
    // make a stack of no keys.
    NavBackStack<std::string> empty{};
    NavBackStack<std::string> one{"A"};
    std::vector<std::string> errors;
    tester.setContent([&] {
        for (auto* stack : {&empty, &one}) {
            try {
                // Neither call has a provider, so the first message also shows that the stack is
                // checked before the provider.
                NavDisplay(*stack, NavDisplayOptions<std::string>{});
            } catch (const platform::errors::StateError& e) {
                errors.push_back(e.what());
            }
        }
    });
    EXPECT_EQ(errors, (std::vector<std::string>{"A navigation display needs at least one entry on its back stack",
                                                "A navigation display needs an entry provider"}));
}

}  // namespace
}  // namespace orv::ui::navigation
