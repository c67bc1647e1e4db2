#include "feature/library/ListWindow.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/Box.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::feature::library {
namespace {

using design::component::testing::ComponentHost;
using ui::layout::Modifier;
using ui::runtime::MutableState;
using ui::semantics::TreeMode;
using ui::unit::IntRect;
using namespace ui::unit::literals;
const auto& dark = design::theme::DarkOrvelColors;
// The Classic frame's content padding and border at density 1.
constexpr int P = 12;
constexpr int Border = 3;

// A 360 x 640 px window (density 1) of 100 rows 48 dp high, tagged "row<i>", labelled "L<i>". `query` none: no
// search field.
struct Window {
    explicit Window(std::optional<std::string> initialQuery = std::string(), bool pinnedAtStart = true)
        : query(std::move(initialQuery)), pinned(pinnedAtStart) {
        host.setContent([this] {
            std::optional<ListSearch> search;
            if (query.value()) {
                search = ListSearch{*query.value(), "Search games",
                                    [this](const std::string& text) { sent.push_back(text); }, pinned.value()};
            }
            generation.value();  // a recomposition that changes nothing
            ListWindow(
                "Games", {.isLoading = loading.value(), .isEmpty = empty.value()},
                [this](int i) -> std::optional<std::string> {
                    labelCalls.push_back(i);
                    return "L" + std::to_string(i);
                },
                Modifier(), search,
                [rows = rows.value()](ui::lazy::LazyListScope& list) {
                    list.items(
                        rows, [](int i) { return ui::runtime::AnyKey::of("row" + std::to_string(i)); },
                        [](int) { return contentTypeOf(ListItemType::GAME); },
                        [](const ui::lazy::LazyItemScope&, int i) {
                            ui::layout::Box(Modifier().fillMaxWidth().height(48_dp).testTag("row" + std::to_string(i)));
                        });
                });
        });
    }

    bool has(const std::string& tag) const { return !host.tester.onAllNodesWithTag(tag).empty(); }
    IntRect bounds(const std::string& tag) const { return host.tester.onNodeWithTag(tag).boundsInRoot; }
    bool spinner() const {
        return !host.tester.onAllNodes(ui::semantics::hasContentDescription("Loading…"), TreeMode::UNMERGED).empty();
    }
    bool fieldFocused() const { return host.tester.onNodeWithTag("list-search").config.focused == true; }
    void focusField() { host.tester.performClick(host.tester.onNode(ui::semantics::hasTestTag("list-search"))); }
    void type(const std::string& text) {
        host.tester.typeText(text);
        host.tester.waitForIdle();
    }
    // The caller row shown first: the lowest-placed one at or below the list's top.
    int topRow(int listTop) const {
        int best = -1;
        int bestTop = INT_MAX;
        for (int i = 0; i < 100; ++i) {
            const auto nodes = host.tester.onAllNodesWithTag("row" + std::to_string(i));
            if (!nodes.empty() && nodes[0].boundsInRoot.top >= listTop && nodes[0].boundsInRoot.top < bestTop) {
                best = i;
                bestTop = nodes[0].boundsInRoot.top;
            }
        }
        return best;
    }
    std::optional<std::string> bubble() const {
        const auto nodes = host.tester.onAllNodesWithTag("fast-scroller-label");
        if (nodes.empty())
            return std::nullopt;
        for (const auto& node : host.tester.semanticsTree(TreeMode::UNMERGED)) {
            if (node.config.text && node.config.text->starts_with("L"))
                return node.config.text;
        }
        return std::nullopt;
    }

    ComponentHost host{{.width = 360, .height = 640, .density = {1}}};
    MutableState<std::optional<std::string>> query;
    MutableState<bool> pinned;
    MutableState<bool> loading{false};
    MutableState<bool> empty{false};
    MutableState<int> rows{100};
    MutableState<int> generation{0};
    std::vector<std::string> sent;
    std::vector<int> labelCalls;
};

TEST(ListWindowTest, LoadingWinsOverEmptyAndNeitherShowsAField) {
    Window window;
    window.loading.setValue(true);
    window.empty.setValue(true);
    window.host.tester.waitForIdle();
    EXPECT_TRUE(window.spinner());
    EXPECT_FALSE(window.has("list-search"));
    EXPECT_TRUE(window.host.tester.onAllNodesWithText("No games yet.").empty());

    window.loading.setValue(false);
    window.host.tester.waitForIdle();
    EXPECT_FALSE(window.spinner());
    EXPECT_FALSE(window.has("list-search"));
    EXPECT_FALSE(window.has("row0"));
    EXPECT_NE(window.host.inkBox(window.host.boundsOfText("No games yet."), dark.textDim), IntRect{});

    // Back to the list: it starts at the top with the field made from the model's query.
    window.query.setValue("mario");
    window.empty.setValue(false);
    window.host.tester.waitForIdle();
    EXPECT_EQ(window.host.tester.onNodeWithTag("list-search").config.editableText, "mario");
    EXPECT_TRUE(window.has("row0"));
    EXPECT_TRUE(window.sent.empty());
}

TEST(ListWindowTest, WithoutASearchThereIsNoFieldAndTheLabelsAreTheCallers) {
    Window window(std::nullopt);
    EXPECT_FALSE(window.has("list-search"));
    const IntRect row = window.bounds("row0");
    window.host.tester.press({static_cast<float>(row.right + P / 2), static_cast<float>(row.top + 4)});
    window.host.tester.waitForIdle();
    EXPECT_EQ(window.bubble(), "L0");
    window.host.tester.release({static_cast<float>(row.right + P / 2), static_cast<float>(row.top + 4)});
}

TEST(ListWindowTest, TypedTextReachesTheModelWholeButNeverTheTextTheFieldStartedWith) {
    Window window(std::string("mar"));
    window.generation.setValue(1);
    window.host.tester.waitForIdle();
    EXPECT_TRUE(window.sent.empty());

    window.focusField();
    window.host.tester.performClick(window.host.tester.onNode(ui::semantics::hasContentDescription("Clear text")));
    window.host.tester.waitForIdle();
    for (const char* letter : {"z", "e", "l"})
        window.type(letter);
    window.type(" ");
    EXPECT_EQ(window.sent, (std::vector<std::string>{"", "z", "ze", "zel", "zel "}));
}

TEST(ListWindowTest, EachNewQueryJumpsTheListToItsTopOnce) {
    for (bool pinned : {true, false}) {
        SCOPED_TRACE(pinned);
        Window window(std::string(), pinned);
        const int listTop = pinned ? window.bounds("row0").top : window.bounds("list-search").top;
        window.host.tester.scrollWheel({100, 300}, 10);
        window.host.tester.waitForIdle();
        const int scrolledTo = window.topRow(listTop);
        ASSERT_GT(scrolledTo, 3);

        window.generation.setValue(1);
        window.host.tester.waitForIdle();
        EXPECT_EQ(window.topRow(listTop), scrolledTo) << "a recomposition with the same query leaves the list";

        window.query.setValue("z");
        window.host.tester.waitForIdle();
        if (pinned)
            EXPECT_EQ(window.bounds("row0").top, listTop);
        else
            EXPECT_EQ(window.bounds("list-search").top, listTop);
    }
}

TEST(ListWindowTest, ASlowAnswerShowsTheSpinnerFrom150msUntilTheQuerySettles) {
    for (bool pinned : {true, false}) {
        SCOPED_TRACE(pinned);
        Window window(std::string(), pinned);
        window.focusField();
        // Answered within 150 ms: no spinner at all.
        window.type("z");
        window.host.tester.advanceTimeBy(100);
        EXPECT_FALSE(window.spinner());
        window.query.setValue("z");
        window.host.tester.advanceTimeBy(200);
        EXPECT_FALSE(window.spinner());

        // Answered late: every keystroke restarts the wait, then the spinner takes the list's place.
        window.type("e");
        window.host.tester.advanceTimeBy(100);
        window.type("l");
        window.host.tester.advanceTimeBy(100);
        EXPECT_FALSE(window.spinner());
        window.host.tester.advanceTimeBy(100);
        EXPECT_TRUE(window.spinner());
        EXPECT_FALSE(window.has("row0"));
        EXPECT_TRUE(window.fieldFocused());
        EXPECT_EQ(window.host.tester.onNodeWithTag("list-search").config.editableText, "zel");
        if (!pinned) {
            // The field row, then a row of 60 % of the viewport with the spinner in its middle.
            const IntRect field = window.bounds("list-search");
            const auto spinner =
                window.host.tester.onNode(ui::semantics::hasContentDescription("Loading…"), TreeMode::UNMERGED);
            const int viewport = 640 - Border - P - field.top;
            const int rowTop = field.bottom + 8;
            EXPECT_NEAR((spinner.boundsInRoot.top + spinner.boundsInRoot.bottom) / 2, rowTop + viewport * 0.6 / 2, 2);
        }

        window.query.setValue("zel");
        window.host.tester.waitForIdle();
        EXPECT_FALSE(window.spinner());
        EXPECT_TRUE(window.has("row0"));
        EXPECT_EQ(window.sent, (std::vector<std::string>{"z", "ze", "zel"}));
    }
}

TEST(ListWindowTest, TheBubbleNamesTheCallerRowShownFirstAndTheFieldRowBorrowsTheFirst) {
    for (bool pinned : {true, false}) {
        SCOPED_TRACE(pinned);
        Window window(std::string(), pinned);
        const IntRect row = window.bounds("row0");
        const int listTop = pinned ? row.top : window.bounds("list-search").top;
        const float x = static_cast<float>(row.right + P / 2);
        window.host.tester.press({x, static_cast<float>(listTop + 4)});
        window.host.tester.waitForIdle();
        EXPECT_EQ(window.bubble(), "L0");
        int checked = 0;
        for (int y = listTop + 6; y < listTop + 200; y += 2) {
            window.host.tester.moveTo({x, static_cast<float>(y)});
            const int top = window.topRow(listTop);
            const bool fieldRowShown = !pinned && window.has("list-search");
            EXPECT_EQ(window.bubble(), "L" + std::to_string(fieldRowShown ? 0 : top)) << y;
            ++checked;
        }
        window.host.tester.release({x, static_cast<float>(listTop + 200)});
        EXPECT_GT(window.topRow(listTop), 5);
        EXPECT_GT(checked, 50);
    }
}

TEST(ListWindowTest, RowsEndThePaddingBeforeTheWindowsInnerEdgeWithTheThumbInThatStrip) {
    Window window;
    const IntRect row = window.bounds("row0");
    const IntRect field = window.bounds("list-search");
    EXPECT_EQ(row.left, Border + P);
    EXPECT_EQ(row.right, 360 - Border - P);
    EXPECT_EQ(field.right, row.right);
    EXPECT_EQ(row.top, field.bottom + 8) << "the list gap under a pinned field";
    const IntRect thumb = window.host.inkBox({row.right, row.top, 360 - Border, 640 - Border}, dark.textDim);
    EXPECT_GE(thumb.left, row.right);
    EXPECT_LE(thumb.right, 360 - Border);
    EXPECT_EQ(thumb.height(), 40);
    EXPECT_EQ(window.host.inkBox({0, row.top, row.right, 640 - Border}, dark.textDim), IntRect{})
        << "nothing of the thumb over the rows";
}

TEST(ListWindowTest, ADragOfTheListOrAGrabOfTheThumbTakesTheFocusFromTheField) {
    Window window;
    const IntRect row = window.bounds("row0");
    window.focusField();
    ASSERT_TRUE(window.fieldFocused());
    window.host.tester.swipe({100, 400}, {100, 200}, 200);
    window.host.tester.waitForIdle();
    EXPECT_FALSE(window.fieldFocused());

    window.query.setValue("z");  // back to the top
    window.host.tester.waitForIdle();
    window.focusField();
    ASSERT_TRUE(window.fieldFocused());
    const float x = static_cast<float>(row.right + P / 2);
    window.host.tester.press({x, static_cast<float>(row.top + 4)});
    window.host.tester.waitForIdle();
    EXPECT_FALSE(window.fieldFocused());
    window.host.tester.release({x, static_cast<float>(row.top + 4)});
}

// Enter in the field leaves the focus there, so typing goes on.
TEST(ListWindowTest, EnterInTheFieldKeepsTheFocusThere) {
    Window window;
    window.focusField();
    window.type("gl");
    EXPECT_TRUE(window.host.tester.pressKey(ui::input::Key::ENTER));
    EXPECT_TRUE(window.fieldFocused());
    window.type("a");
    EXPECT_EQ(window.sent.back(), "gla");
}

TEST(ListWindowTest, NothingFoundNamesTheQueryTrimmedInTheDimColour) {
    ComponentHost host{{.width = 360, .height = 640, .density = {1}}};
    host.setContent([] {
        ListWindow("Games", {}, {}, Modifier(), std::nullopt,
                   [](ui::lazy::LazyListScope& list) { nothingFound(list, "  mario "); });
    });
    const IntRect text = host.boundsOfText("Nothing found for “mario”.");
    EXPECT_EQ(text.left, Border + P + 4);
    EXPECT_NE(host.inkBox(text, dark.textDim), IntRect{});
}

}  // namespace
}  // namespace orv::feature::library
