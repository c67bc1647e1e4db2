// The playlist tab in the test host: the stateless screen over states the test sets (intents recorded), and the
// route over a real view model with in-memory stores.
#include "feature/playlist/PlaylistScreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/catalogdata/tests/FakeCatalogRepository.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "feature/playlist/tests/PlaylistFakes.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::feature::playlist {
namespace {

namespace i = playlist_intent;
using playback::api::RepeatMode;
using ui::runtime::MutableState;
using ui::semantics::TreeMode;
using Intents = std::vector<PlaylistIntent>;
using EntryIds = std::vector<std::int64_t>;

PlaylistTrackItem row(std::int64_t entryId, std::optional<std::int64_t> lengthMs = std::nullopt) {
    return PlaylistTrackItem{.entryId = entryId,
                             .track = {.id = "track-" + std::to_string(entryId),
                                       .title = "Title " + std::to_string(entryId),
                                       .position = static_cast<std::int32_t>(entryId),
                                       .gameTitle = "Game",
                                       .lengthMs = lengthMs,
                                       .artwork = "emblem:game"}};
}

PlaylistState listed(const EntryIds& ids) {
    PlaylistState state{.isLoading = false};
    for (std::int64_t id : ids)
        state.tracks.push_back(row(id));
    return state;
}

// The screen at 480 x 720 dp (density 1), its saved state in `registry`, shown while `shown` holds.
struct Tab {
    explicit Tab(PlaylistState initial = listed({1, 2, 3}), std::string language = "en")
        : host({.width = 480, .height = 720, .density = {1}}, std::move(language)), state(std::move(initial)) {}

    void show() {
        host.setContent([this] {
            ui::runtime::CompositionLocalProvider({ui::runtime::LocalSaveableStateRegistry.provides(registry)}, [&] {
                if (shown.value())
                    PlaylistScreen(
                        state.value(), [this](const PlaylistIntent& intent) { sent.push_back(intent); }, {}, canShare,
                        arrangeAtStart);
            });
        });
    }
    void set(PlaylistState next) {
        state.setValue(std::move(next));
        host.tester.waitForIdle();
    }
    bool has(const std::string& text) const {
        return !host.tester.onAllNodes(ui::semantics::hasText(text), TreeMode::UNMERGED).empty();
    }
    ui::semantics::SemanticsNode node(const std::string& text) const {
        return host.tester.onNode(ui::semantics::hasText(text));
    }
    ui::semantics::SemanticsNode described(const std::string& description) const {
        return host.tester.onNodeWithContentDescription(description);
    }
    void click(const std::string& text) { host.tester.performClick(node(text)); }
    void clickAt(int x, int y) {
        host.tester.press({static_cast<float>(x), static_cast<float>(y)});
        host.tester.release({static_cast<float>(x), static_cast<float>(y)});
    }
    // The entry ids of the rows on screen, top to bottom.
    EntryIds shownOrder() const {
        std::vector<std::pair<int, std::int64_t>> found;
        for (const PlaylistTrackItem& item : state.value().tracks) {
            const std::string title = *item.track.title;
            for (const auto& n : host.tester.onAllNodes(ui::semantics::hasText(title)))
                found.emplace_back(n.boundsInRoot.top, item.entryId);
        }
        std::sort(found.begin(), found.end());
        EntryIds order;
        for (const auto& [top, id] : found)
            order.push_back(id);
        return order;
    }
    bool arranging() const { return has("Done"); }
    void arrange() {
        host.tester.performClick(described("More playlist actions"));
        click("Arrange");
    }

    design::component::testing::ComponentHost host;
    std::shared_ptr<ui::runtime::SaveableStateRegistry> registry =
        std::make_shared<ui::runtime::SaveableStateRegistry>();
    MutableState<PlaylistState> state;
    MutableState<bool> shown{true};
    bool canShare = true;
    bool arrangeAtStart = false;
    Intents sent;
};

TEST(PlaylistScreenTest, LoadingShowsOnlyTheLabelledSpinnerInTheTitledWindow) {
    Tab tab{PlaylistState{}};
    tab.show();
    EXPECT_TRUE(tab.has("Playlist"));
    EXPECT_EQ(tab.host.tester.onAllNodes(ui::semantics::hasContentDescription("Loading the playlist…")).size(), 1u);
    EXPECT_FALSE(tab.has("Play all"));
    EXPECT_FALSE(tab.has("The playlist is empty. Add tracks with the playlist buttons in the library."));
}

TEST(PlaylistScreenTest, AnEmptyPlaylistShowsTheHeaderTheGapAndTheEmptyText) {
    Tab tab{listed({})};
    tab.show();
    const std::string empty = "The playlist is empty. Add tracks with the playlist buttons in the library.";
    ASSERT_TRUE(tab.has(empty));
    // The header is as tall as its icon buttons.
    EXPECT_EQ(tab.host.boundsOfText(empty).top - tab.described("Shuffle").boundsInRoot.bottom, 8);
    EXPECT_TRUE(tab.host.tester.onAllNodes(ui::semantics::hasText("Game")).empty());
    EXPECT_TRUE(tab.host.tester.onAllNodesWithTag("fast-scroller").empty()) << "no list, no fast scroller";
    EXPECT_FALSE(tab.arranging());
    tab.set(listed({1}));
    EXPECT_EQ(tab.host.tester.onAllNodesWithTag("fast-scroller").size(), 1u);
}

TEST(PlaylistScreenTest, TheHeaderEnablesEachCommandByRowsJobAndSharing) {
    struct Case {
        EntryIds ids;
        bool working;
        bool canShare;
        bool playAndClear, arrange, exportAndShare, import;
    };
    const std::vector<Case> cases{
        {{}, false, true, false, false, false, true},      {{1}, false, true, true, false, true, true},
        {{1, 2, 3}, false, true, true, true, true, true},  {{1, 2, 3}, true, true, true, true, false, false},
        {{1, 2, 3}, false, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ids) + (c.working ? " working" : "") + (c.canShare ? "" : " no share"));
        PlaylistState state = listed(c.ids);
        if (c.working)
            state.working = core::userdata::PlaylistWork::IMPORTING;
        Tab tab{state};
        tab.canShare = c.canShare;
        tab.show();
        EXPECT_EQ(!tab.node("Play all").config.disabled, c.playAndClear);
        EXPECT_EQ(!tab.node("Clear").config.disabled, c.playAndClear);
        EXPECT_FALSE(tab.described("Shuffle").config.disabled);
        EXPECT_FALSE(tab.described("Repeat").config.disabled);
        tab.host.tester.performClick(tab.described("More playlist actions"));
        EXPECT_EQ(!tab.node("Arrange").config.disabled, c.arrange);
        EXPECT_EQ(!tab.node("Export").config.disabled, c.exportAndShare);
        EXPECT_EQ(!tab.node("Import").config.disabled, c.import);
        EXPECT_EQ(tab.has("Share"), c.canShare);
        if (c.canShare)
            EXPECT_EQ(!tab.node("Share").config.disabled, c.exportAndShare);
        EXPECT_TRUE(tab.sent.empty());
    }
}

TEST(PlaylistScreenTest, TheMenuAndTheButtonsSendTheirIntentsAndClearOnlyAsks) {
    Tab tab;
    tab.show();
    tab.click("Play all");
    tab.host.tester.performClick(tab.described("Shuffle"));
    tab.host.tester.performClick(tab.described("Repeat"));
    for (const char* entry : {"Export", "Import", "Share"}) {
        tab.host.tester.performClick(tab.described("More playlist actions"));
        tab.click(entry);
    }
    EXPECT_EQ(tab.sent,
              (Intents{i::PlayAll{}, i::ToggleShuffle{}, i::CycleRepeatMode{}, i::Export{}, i::Import{}, i::Share{}}));
    tab.sent.clear();
    tab.click("Clear");
    EXPECT_TRUE(tab.has("Remove every track from the playlist?"));
    EXPECT_TRUE(tab.sent.empty());
    tab.host.tester.pressBack();
    tab.arrange();
    EXPECT_TRUE(tab.arranging());
    EXPECT_TRUE(tab.sent.empty());
}

TEST(PlaylistScreenTest, ShuffleAndRepeatShowTheModeTheStateGives) {
    struct Case {
        RepeatMode mode;
        bool selected;
        const char* description;
    };
    for (const Case& c : {Case{RepeatMode::OFF, false, "Repeat off"}, Case{RepeatMode::ALL, true, "Repeat all"},
                          Case{RepeatMode::ONE, true, "Repeat one"}}) {
        PlaylistState state = listed({1});
        state.repeatMode = c.mode;
        state.shuffleEnabled = c.selected;
        Tab tab{state};
        tab.show();
        // A selected icon is drawn in the accent colour.
        const auto& colors = design::theme::DarkOrvelColors;
        const auto repeat = tab.described("Repeat");
        EXPECT_EQ(repeat.config.stateDescription, c.description);
        EXPECT_EQ(tab.host.inkOf(repeat.boundsInRoot, colors.background), c.selected ? colors.accent : colors.text);
        const auto shuffle = tab.described("Shuffle");
        EXPECT_EQ(shuffle.config.stateDescription, c.selected ? "Shuffle on" : "Shuffle off");
        EXPECT_EQ(tab.host.inkOf(shuffle.boundsInRoot, colors.background), c.selected ? colors.accent : colors.text);
    }
}

TEST(PlaylistScreenTest, TheClearQuestionSendsOneClearOnConfirmAndNothingOtherwise) {
    const std::string question = "Remove every track from the playlist?";
    Tab tab;
    tab.show();
    tab.click("Clear");
    tab.click("Cancel");
    EXPECT_FALSE(tab.has(question));
    tab.click("Clear");
    tab.host.tester.pressBack();
    EXPECT_FALSE(tab.has(question));
    tab.click("Clear");
    tab.clickAt(2, 710);  // outside the dialog's window
    EXPECT_FALSE(tab.has(question));
    EXPECT_TRUE(tab.sent.empty());

    tab.click("Clear");
    const auto saved = tab.registry->performSave();
    tab.shown.setValue(false);
    tab.host.tester.waitForIdle();
    tab.registry = std::make_shared<ui::runtime::SaveableStateRegistry>(saved);
    tab.shown.setValue(true);
    tab.host.tester.scene().composition().invalidate(ui::runtime::Phase::COMPOSITION);
    tab.host.tester.waitForIdle();
    ASSERT_TRUE(tab.has(question)) << "restored open";
    const auto buttons = tab.host.tester.onAllNodes(ui::semantics::hasText("Clear"));
    ASSERT_EQ(buttons.size(), 2u);
    // The dialog's confirm button is the lower of the two.
    tab.host.tester.performClick(buttons[0].boundsInRoot.top > buttons[1].boundsInRoot.top ? buttons[0] : buttons[1]);
    EXPECT_FALSE(tab.has(question));
    EXPECT_EQ(tab.sent, Intents{i::Clear{}});
}

TEST(PlaylistScreenTest, ArrangeModeWithOneRowTurnsItselfOffOnceTheRowsAreShown) {
    Tab tab{PlaylistState{}};
    tab.arrangeAtStart = true;
    tab.show();
    tab.set(PlaylistState{});
    tab.set(listed({1}));
    EXPECT_FALSE(tab.arranging());

    Tab loading{PlaylistState{}};
    loading.arrangeAtStart = true;
    loading.show();
    loading.set(listed({1, 2}));
    EXPECT_TRUE(loading.arranging()) << "the flag was left alone while loading";
    loading.set(listed({2}));
    EXPECT_FALSE(loading.arranging());
}

TEST(PlaylistScreenTest, MovingUpAndDownShowsTheNewOrderAtOnceAndSendsOneMove) {
    struct Case {
        const char* action;
        EntryIds shown;
        i::Move move;
    };
    for (const Case& c : {Case{"Move up", {2, 1, 3}, {2, 1}}, Case{"Move down", {1, 3, 2}, {2, std::nullopt}}}) {
        SCOPED_TRACE(c.action);
        Tab tab;
        tab.arrangeAtStart = true;
        tab.show();
        EXPECT_TRUE(tab.host.tester.performCustomAction(tab.node("Title 2"), c.action));
        EXPECT_EQ(tab.shownOrder(), c.shown);
        EXPECT_EQ(tab.sent, Intents{c.move});
    }
    Tab tab;
    tab.arrangeAtStart = true;
    tab.show();
    auto labels = [&](const std::string& title) {
        std::vector<std::string> found;
        for (const auto& action : tab.node(title).config.customActions)
            found.push_back(action.label);
        return found;
    };
    EXPECT_EQ(labels("Title 1"), std::vector<std::string>{"Move down"});
    EXPECT_EQ(labels("Title 2"), (std::vector<std::string>{"Move up", "Move down"}));
    EXPECT_EQ(labels("Title 3"), std::vector<std::string>{"Move up"});
}

TEST(PlaylistScreenTest, TheArrangedOrderStandsUntilTheStateReportsIt) {
    Tab tab{listed({1, 2, 3, 4})};
    tab.arrangeAtStart = true;
    tab.show();
    tab.host.tester.performCustomAction(tab.node("Title 1"), "Move down");
    EXPECT_EQ(tab.shownOrder(), (EntryIds{2, 1, 3, 4}));
    tab.set(listed({1, 2, 3, 4, 5}));  // the old order, and a row added meanwhile
    EXPECT_EQ(tab.shownOrder(), (EntryIds{2, 1, 3, 4, 5}));
    tab.set(listed({1, 2, 4, 5}));  // one removed
    EXPECT_EQ(tab.shownOrder(), (EntryIds{2, 1, 4, 5}));
    tab.set(listed({2, 1, 4, 5}));  // not the arranged order (3 went, 5 came): it stands
    tab.set(listed({5, 4, 2, 1}));
    EXPECT_EQ(tab.shownOrder(), (EntryIds{2, 1, 4, 5}));

    Tab caught{listed({1, 2, 3})};
    caught.arrangeAtStart = true;
    caught.show();
    caught.host.tester.performCustomAction(caught.node("Title 3"), "Move up");
    caught.set(listed({1, 3, 2}));  // the view model reports the arranged order: the local order is dropped
    caught.set(listed({3, 2, 1}));
    EXPECT_EQ(caught.shownOrder(), (EntryIds{3, 2, 1}));
}

// Arrange mode over `ids`, with the mouse dragging rows by the strip at their end.
struct DragTab : Tab {
    explicit DragTab(const EntryIds& ids) : Tab(listed(ids)) {
        arrangeAtStart = true;
        show();
    }
    ui::unit::IntRect rowOf(std::int64_t id) const { return node("Title " + std::to_string(id)).boundsInRoot; }
    // A point of row `id`: `fromEnd` px left of the list's right edge, `down` px below the row's centre.
    ui::input::Offset at(std::int64_t id, float fromEnd = 20.f, float down = 0.f) const {
        const auto r = rowOf(id);
        return {static_cast<float>(r.right) - fromEnd, static_cast<float>(r.top + r.height() / 2) + down};
    }
    // Presses at `from` and moves down (or up) by `dy` in 4 px steps, noting each new order shown.
    std::vector<EntryIds> drag(ui::input::Offset from, float dy) {
        std::vector<EntryIds> orders;
        host.tester.press(from);
        const int steps = static_cast<int>(std::ceil(std::abs(dy) / 4.f));
        for (int s = 1; s <= steps; ++s) {
            host.tester.moveTo({from.x, from.y + dy * static_cast<float>(s) / static_cast<float>(steps)});
            const EntryIds now = shownOrder();
            if (orders.empty() || orders.back() != now)
                orders.push_back(now);
        }
        return orders;
    }
    void release(ui::input::Offset from, float dy) { host.tester.release({from.x, from.y + dy}); }
};

TEST(PlaylistScreenTest, DraggingARowShowsEachPlaceItTakesAndSendsOneMoveAtTheDrop) {
    {
        DragTab tab({1, 2, 3, 4});
        const float h = static_cast<float>(tab.rowOf(1).height());
        const auto from = tab.at(1);
        const float dy = 2.f * h + h / 4.f;  // past rows 2 and 3, its centre short of row 4
        EXPECT_EQ(tab.drag(from, dy), (std::vector<EntryIds>{{1, 2, 3, 4}, {2, 1, 3, 4}, {2, 3, 1, 4}}));
        EXPECT_TRUE(tab.sent.empty()) << "nothing before the drop";
        tab.release(from, dy);
        EXPECT_EQ(tab.sent, (Intents{i::Move{1, 4}}));
    }
    {
        DragTab tab({1, 2, 3, 4});
        const auto from = tab.at(2);
        const float dy = 3.f * static_cast<float>(tab.rowOf(1).height());
        tab.drag(from, dy);
        tab.release(from, dy);
        EXPECT_EQ(tab.shownOrder(), (EntryIds{1, 3, 4, 2}));
        EXPECT_EQ(tab.sent, (Intents{i::Move{2, std::nullopt}})) << "past the last row";
    }
    {
        DragTab tab({1, 2, 3, 4});
        const auto from = tab.at(2);
        tab.drag(from, 10.f);
        tab.release(from, 10.f);
        EXPECT_EQ(tab.shownOrder(), (EntryIds{1, 2, 3, 4}));
        EXPECT_TRUE(tab.sent.empty()) << "it passed no row";
    }
}

TEST(PlaylistScreenTest, APressLeftOfTheStripScrollsTheList) {
    EntryIds many(40);
    std::iota(many.begin(), many.end(), 1);
    DragTab tab(many);
    const auto from = tab.at(5, 120.f);
    const float before = static_cast<float>(tab.rowOf(5).top);
    tab.drag(from, -100.f);
    tab.release(from, -100.f);
    EXPECT_LT(static_cast<float>(tab.rowOf(5).top), before - 50.f) << "the list moved under the mouse";
    const EntryIds shown = tab.shownOrder();
    EXPECT_GT(shown.front(), 1);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "no row moved";
    EXPECT_TRUE(tab.sent.empty());
}

TEST(PlaylistScreenTest, TheDraggedRowIsDrawnInvertedAboveItsNeighboursAndPlainAfterTheDrop) {
    DragTab tab({1, 2, 3});
    const auto& dark = design::theme::DarkOrvelColors;
    const auto row2 = tab.rowOf(2);
    const auto row3 = tab.rowOf(3);
    auto background = [&](int y) { return tab.host.pixel(row2.left + row2.width() / 2, y); };
    const auto plain = background(row2.top + 2);
    const auto from = tab.at(2);
    tab.host.tester.press(from);
    const uint64_t recompositions = tab.host.tester.recompositionCount();
    tab.host.tester.moveTo({from.x, from.y + 10.f});
    EXPECT_EQ(tab.host.tester.recompositionCount(), recompositions) << "following the mouse only redraws";
    EXPECT_EQ(background(row2.top + 12), dark.text) << "inverted, 10 px lower";
    EXPECT_EQ(background(row3.top + 5), dark.text) << "above row 3";
    EXPECT_EQ(tab.host.inkOf({row2.right - 140, row2.top + 10, row2.right, row2.bottom + 10}, dark.text), dark.surface)
        << "the handle in surface";
    EXPECT_NE(background(row3.top + 15), dark.text) << "row 3 plain";
    tab.release(from, 10.f);
    for (std::int64_t id : {1, 2, 3}) {
        const auto r = tab.rowOf(id);
        EXPECT_EQ(tab.host.pixel(r.left + r.width() / 2, r.top + 2), plain) << id;
    }
}

TEST(PlaylistScreenTest, TheArrangedOrderStandsThroughADragAndALateRowDraggedPastNothingSendsNoMove) {
    DragTab tab({1, 2, 3});
    const float h = static_cast<float>(tab.rowOf(1).height());
    const auto from = tab.at(1);
    tab.drag(from, h / 2.f + 2.f);
    EXPECT_EQ(tab.shownOrder(), (EntryIds{2, 1, 3}));
    tab.set(listed({2, 1, 3}));  // the view model already shows it: kept while the drag runs
    tab.host.tester.moveTo({from.x, from.y - 4.f});
    EXPECT_EQ(tab.shownOrder(), (EntryIds{1, 2, 3})) << "the drag goes on in the local order";
    tab.release(from, -4.f);
    EXPECT_EQ(tab.sent, (Intents{i::Move{1, 2}}));

    // The order [1, 2, 3] stands while the state shows [2, 1, 3]; a row added now comes last in it.
    tab.sent.clear();
    tab.set(listed({2, 1, 3, 4}));
    EXPECT_EQ(tab.shownOrder(), (EntryIds{1, 2, 3, 4}));
    const auto late = tab.at(4);
    tab.drag(late, -6.f);
    tab.release(late, -6.f);
    EXPECT_TRUE(tab.sent.empty()) << "the late row did not move";
}

TEST(PlaylistScreenTest, ARowRemovedDuringADragBreaksNothingAndAStaleMoveIsLeftOut) {
    DragTab tab({1, 2, 3, 4});
    const float h = static_cast<float>(tab.rowOf(1).height());
    const auto from = tab.at(2);
    tab.drag(from, h / 2.f + 2.f);
    EXPECT_EQ(tab.shownOrder(), (EntryIds{1, 3, 2, 4}));
    tab.set(listed({1, 3, 4}));  // the dragged row removed elsewhere
    tab.host.tester.moveTo({from.x, from.y + 2.f * h});
    tab.release(from, 2.f * h);
    EXPECT_EQ(tab.shownOrder(), (EntryIds{1, 3, 4}));
    EXPECT_TRUE(tab.sent.empty()) << "the removed row has no place to send";

    // The layout's rows against the rows shown now.
    ui::lazy::LazyListLayoutInfo layout;
    for (int index = 0; index < 3; ++index)
        layout.visibleItemsInfo.push_back({index, ui::runtime::AnyKey::of(std::int64_t{index + 1}), {}, 0, 0});
    struct Case {
        const char* name;
        EntryIds shown;
        int from, to;
        std::optional<EntryIds> order;
    };
    for (const Case& c :
         {Case{"current", {1, 2, 3}, 0, 2, EntryIds{2, 3, 1}},
          Case{"a row removed before it", {2, 3}, 1, 0, std::nullopt},
          Case{"past the rows", {1, 2}, 0, 2, std::nullopt}, Case{"before the rows", {1, 2, 3}, -1, 0, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draggedOrder(c.shown, layout, c.from, c.to), c.order);
    }
}

// The rows a move passes slide from where they were drawn to their new places; the picture then is that of the
// new order.
TEST(PlaylistScreenTest, RowsSlideToTheirNewPlacesAfterAMove) {
    DragTab tab({1, 2, 3});
    const std::vector<uint8_t> before = tab.host.tester.capturePng();
    EXPECT_TRUE(tab.host.tester.performCustomAction(tab.node("Title 2"), "Move up"));
    EXPECT_EQ(tab.shownOrder(), (EntryIds{2, 1, 3})) << "laid out at once";
    EXPECT_EQ(tab.host.tester.capturePng(), before) << "both rows still drawn where they were";
    tab.host.tester.advanceFrame();
    const std::vector<uint8_t> sliding = tab.host.tester.capturePng();
    EXPECT_NE(sliding, before);
    tab.host.tester.advanceTimeBy(1'000);
    DragTab arranged({2, 1, 3});
    EXPECT_NE(tab.host.tester.capturePng(), sliding);
    EXPECT_EQ(tab.host.tester.capturePng(), arranged.host.tester.capturePng()) << "at rest in the new order";
}

// The thumb of the fast scroller, dragged down 2 px at a time from the top (under a third of a row each), labels
// each row it reaches by its number: row 0 "1", then every row in turn to row 41 "42".
TEST(PlaylistScreenTest, TheFastScrollerLabelsTheRowsByTheirNumbers) {
    EntryIds many(100);
    std::iota(many.begin(), many.end(), 1);
    Tab tab{listed(many)};
    tab.show();
    const auto scroller = tab.host.tester.onNodeWithTag("fast-scroller").boundsInRoot;
    const float x = static_cast<float>(scroller.right) - 2.f;
    float y = static_cast<float>(scroller.top) + 10.f;
    tab.host.tester.press({x, y});
    std::vector<std::string> labels;
    // The bubble's text: the one text of digits only.
    auto note = [&] {
        for (const auto& n : tab.host.tester.semanticsTree(TreeMode::UNMERGED)) {
            if (n.config.text && !n.config.text->empty() &&
                std::all_of(n.config.text->begin(), n.config.text->end(),
                            [](char c) { return c >= '0' && c <= '9'; }) &&
                (labels.empty() || labels.back() != *n.config.text))
                labels.push_back(*n.config.text);
        }
    };
    note();
    for (int step = 0; step < 300 && std::find(labels.begin(), labels.end(), "42") == labels.end(); ++step) {
        y += 2.f;
        tab.host.tester.moveTo({x, y});
        note();
    }
    tab.host.tester.release({x, y});
    std::vector<std::string> expected;
    for (int n = 1; n <= 42; ++n)
        expected.push_back(std::to_string(n));
    EXPECT_EQ(labels, expected);
}

TEST(PlaylistScreenTest, ShownRowsNeverHideOrRepeatARow) {
    const std::vector<PlaylistTrackItem> tracks{row(1), row(2), row(3)};
    auto ids = [](const std::vector<PlaylistTrackItem>& rows) {
        EntryIds found;
        for (const auto& r : rows)
            found.push_back(r.entryId);
        return found;
    };
    EXPECT_EQ(ids(shownRowsOf(tracks, std::nullopt)), (EntryIds{1, 2, 3}));
    EXPECT_EQ(ids(shownRowsOf(tracks, EntryIds{3, 1, 2})), (EntryIds{3, 1, 2}));
    EXPECT_EQ(ids(shownRowsOf(tracks, EntryIds{3, 9, 3, 1})), (EntryIds{3, 1, 2}));
    EXPECT_EQ(ids(shownRowsOf(tracks, EntryIds{})), (EntryIds{1, 2, 3}));
    EXPECT_EQ(moveIn({2, 3, 1, 4}, 1), (i::Move{1, 4}));
    EXPECT_EQ(moveIn({2, 3, 4, 1}, 1), (i::Move{1, std::nullopt}));
    EXPECT_EQ(moveIn({2, 3, 4}, 1), std::nullopt) << "a row the order does not hold did not move";
    EXPECT_EQ(rowLabel(0), "1");
    EXPECT_EQ(rowLabel(41), "42");
    EXPECT_EQ(rowLabel(9999), "10000");
}

TEST(PlaylistScreenTest, RowsShowTheirFaceAndSendTheirIntents) {
    PlaylistState state = listed({});
    PlaylistTrackItem untitled = row(1, 187'000);
    untitled.track.title.reset();
    untitled.track.position = 7;
    state.tracks = {untitled, row(2, 3'723'000), row(3)};
    Tab tab{state};
    tab.show();
    EXPECT_TRUE(tab.has("Track 7"));
    // Each length with the default fade of 8 s.
    EXPECT_TRUE(tab.has(" \u00b7 3:15"));
    EXPECT_TRUE(tab.has(" \u00b7 1:02:11"));
    const auto third = tab.node("Title 3");
    EXPECT_EQ(std::count_if(third.texts.begin(), third.texts.end(),
                            [](const std::string& t) { return t.starts_with(" \u00b7"); }),
              0);

    tab.click("Title 2");
    EXPECT_EQ(tab.sent, Intents{i::PlayTrack{2}});
    tab.sent.clear();
    const auto hearts = tab.host.tester.onAllNodes(ui::semantics::hasContentDescription("Add to favorites"));
    ASSERT_EQ(hearts.size(), 3u);
    tab.host.tester.performClick(hearts[1]);
    const auto removes = tab.host.tester.onAllNodes(ui::semantics::hasContentDescription("Remove from playlist"));
    ASSERT_EQ(removes.size(), 3u);
    tab.host.tester.performClick(removes[2]);
    EXPECT_EQ(tab.sent, (Intents{i::ToggleFavorite{"track-2"}, i::Remove{3}}));

    tab.sent.clear();
    tab.arrange();
    tab.click("Title 2");
    EXPECT_TRUE(tab.sent.empty()) << "arranged rows take no click";
}

TEST(PlaylistScreenTest, InGermanTheTabSpeaksGerman) {
    Tab tab{listed({1, 2}), "de"};
    tab.show();
    EXPECT_TRUE(tab.has("Alle abspielen"));
    EXPECT_TRUE(tab.has("Leeren"));
    EXPECT_EQ(tab.described("Zufallswiedergabe").config.stateDescription, "Zufallswiedergabe aus");
}

// The route over a real view model: the in-memory stores, a fake player and transfer, on the host's dispatcher.
struct Route {
    Route() : host({.width = 480, .height = 720, .density = {1}}) {
        catalog->tracks.setValue({listing("a"), listing("b")});
        playlist->add({"a", "b"});
    }
    static core::model::TrackListing listing(const std::string& id) {
        core::model::TrackListing l;
        l.track.id = id;
        l.track.gameId = "g";
        l.track.title = "Song " + id;
        l.gameTitle = "Game";
        return l;
    }
    void show() {
        host.setContent([this] {
            PlaylistRoute(
                model, [this] { actions.push_back("export " + std::to_string(generation.value())); },
                [this] { actions.push_back("import " + std::to_string(generation.value())); },
                withShare.value() ? std::function<void()>([this] { actions.push_back("share"); })
                                  : std::function<void()>{});
        });
    }

    design::component::testing::ComponentHost host;
    std::shared_ptr<core::userdata::UnsavedPlaylistRepository> playlist =
        std::make_shared<core::userdata::UnsavedPlaylistRepository>();
    std::shared_ptr<core::catalogdata::testing::FakeCatalogRepository> catalog =
        std::make_shared<core::catalogdata::testing::FakeCatalogRepository>();
    std::shared_ptr<testing::FakeController> controller = std::make_shared<testing::FakeController>();
    std::shared_ptr<PlaylistViewModel> model = host.tester.viewModelStore().getOrCreate<PlaylistViewModel>("", [&] {
        return std::make_shared<PlaylistViewModel>(
            playlist, catalog,
            std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }), controller,
            std::make_shared<testing::FakeTransfer>(), host.tester.sharedDispatcher(), host.tester.sharedDispatcher());
    });
    MutableState<int> generation{1};
    MutableState<bool> withShare{false};
    std::vector<std::string> actions;
};

TEST(PlaylistRouteTest, EffectsRunTheLatestHostActionsAndShareOnlyWhenGiven) {
    Route route;
    route.show();
    EXPECT_TRUE(!route.host.tester.onAllNodes(ui::semantics::hasText("Song a")).empty());
    route.host.tester.performClick(route.host.tester.onNodeWithContentDescription("More playlist actions"));
    EXPECT_TRUE(route.host.tester.onAllNodes(ui::semantics::hasText("Share")).empty()) << "no share action";
    route.host.tester.pressBack();
    route.model->onIntent(i::Share{});
    route.model->onIntent(i::Export{});
    route.host.tester.waitForIdle();
    route.generation.setValue(2);
    route.host.tester.waitForIdle();
    route.model->onIntent(i::Import{});
    route.host.tester.waitForIdle();
    EXPECT_EQ(route.actions, (std::vector<std::string>{"export 1", "import 2"}));

    route.withShare.setValue(true);
    route.host.tester.waitForIdle();
    route.model->onIntent(i::Share{});
    route.host.tester.waitForIdle();
    EXPECT_EQ(route.actions.back(), "share");

    route.host.tester.performClick(route.host.tester.onNode(ui::semantics::hasText("Song b")));
    ASSERT_EQ(route.controller->queued.size(), 1u);
    EXPECT_EQ(route.controller->queued[0].startIndex, 1);
}

}  // namespace
}  // namespace orv::feature::playlist

namespace orv::feature::playlist {
namespace {

// Rows 1 to 3 of arrange mode, 480 dp wide (density 1), in the light scheme where `surface` and `background` differ.
struct ArrangedRows {
    ArrangedRows() : host({.width = 480, .height = 240, .density = {1}}) {}
    void show() {
        host.setContent(
            [this] {
                ui::layout::Column(ui::layout::Modifier().fillMaxWidth(), [&] {
                    for (std::int64_t id = 1; id <= 3; ++id)
                        ArrangedRow(row(id), dragged.value() == id, {}, {});
                });
            },
            false);
    }
    ui::unit::IntRect rowBounds(std::int64_t id) const {
        return host.tester.onNode(ui::semantics::hasText("Title " + std::to_string(id))).boundsInRoot;
    }

    design::component::testing::ComponentHost host;
    MutableState<std::int64_t> dragged{2};
};

TEST(ArrangedRowTest, TheDraggedRowIsDrawnInvertedWithItsHandleInSurfaceAndTheOthersPlain) {
    const auto& light = design::theme::LightOrvelColors;
    ArrangedRows rows;
    rows.show();
    auto backgroundOf = [&](std::int64_t id) {
        const auto r = rows.rowBounds(id);
        return rows.host.pixel(r.left + r.width() / 2, r.top + 2);
    };
    // The handle: the last HandleWidth of the row, pulled in by the list row's trailing inset.
    auto handleInk = [&](std::int64_t id, ui::graphics::Color behind) {
        const auto r = rows.rowBounds(id);
        return rows.host.inkOf({r.right - 140, r.top, r.right, r.bottom}, behind);
    };
    EXPECT_EQ(backgroundOf(2), light.text);
    EXPECT_EQ(handleInk(2, light.text), light.surface);
    for (std::int64_t id : {1, 3}) {
        EXPECT_NE(backgroundOf(id), light.text) << id;
        EXPECT_EQ(handleInk(id, backgroundOf(id)), light.text) << id;
    }
    rows.dragged.setValue(0);  // dropped
    rows.host.tester.waitForIdle();
    for (std::int64_t id : {1, 2, 3})
        EXPECT_NE(backgroundOf(id), light.text) << id;
}

}  // namespace
}  // namespace orv::feature::playlist
