#include "design/component/OrvelSnackbar.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "design/component/PixelIcon.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/Box.hpp"

namespace orv::design::component {
namespace {

using namespace ui::unit::literals;
using ui::graphics::Color;
using ui::layout::Modifier;
using ui::unit::IntRect;
const theme::OrvelColors& dark = theme::DarkOrvelColors;

// Density 2 with the Classic frame: the 3 dp band, then 12 dp of padding at the start and 4 dp elsewhere.
constexpr int START = (3 + 12) * 2;
constexpr int END = (3 + 4) * 2;
constexpr int ICON = 24 * 2;
constexpr int BUTTON = 48 * 2;
constexpr int GAP = 8 * 2;

// The lit pixels of `icon` drawn into the square at `left`, `top` of `side` pixels.
IntRect litBox(const PixelIcon& icon, int left, int top, int side) {
    const int cell = side / icon.width();
    IntRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < icon.height(); ++y) {
        const std::string& row = icon.rows()[static_cast<size_t>(y)];
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            if (row[static_cast<size_t>(x)] == '#')
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
        }
    }
    return {left + box.left * cell, top + box.top * cell, left + box.right * cell, top + box.bottom * cell};
}

struct Snackbar {
    explicit Snackbar(int width = 600) : host({.width = width, .height = 300, .density = {2}}) {}

    void show(const std::string& message, OrvelSnackbarOptions options) {
        host.setContent([this, message, options] {
            OrvelSnackbar(
                message, "Dismiss", [this] { ++dismissals; }, Modifier().testTag("snackbar"), options);
        });
    }
    IntRect window() const { return host.tester.onNodeWithTag("snackbar").boundsInRoot; }
    IntRect button() const { return host.tester.onNodeWithContentDescription("Dismiss").boundsInRoot; }
    // Where the status icon's pixels are, its 24 dp square centred on `centreY`.
    IntRect iconAt(bool isError, int centreY) const {
        return litBox(isError ? PixelIcons::Warning() : PixelIcons::Check(), window().left + START, centreY - ICON / 2,
                      ICON);
    }

    testing::ComponentHost host;
    int dismissals = 0;
};

TEST(OrvelSnackbarTest, anErrorShowsTheWarningInAccentAndIsAnnouncedAtOnce) {
    struct Case {
        bool isError;
        Color icon;
        Color detail;
        ui::layout::LiveRegionMode mode;
    };
    for (const Case& c : {Case{false, dark.text, dark.textDim, ui::layout::LiveRegionMode::POLITE},
                          Case{true, dark.accent, dark.accent, ui::layout::LiveRegionMode::ASSERTIVE}}) {
        SCOPED_TRACE(c.isError ? "error" : "notice");
        Snackbar bar;
        bar.show("Added to playlist", {.detail = "12 tracks", .isError = c.isError});
        const auto node = bar.host.tester.onNodeWithTag("snackbar");
        EXPECT_EQ(node.config.liveRegion, c.mode);
        EXPECT_FALSE(node.config.mergeDescendants);
        EXPECT_EQ(bar.window().width(), 600) << "as wide as its parent";

        const IntRect button = bar.button();
        const int centre = (button.top + button.bottom) / 2;
        const IntRect icon = bar.iconAt(c.isError, centre);
        EXPECT_EQ(bar.host.inkBox(icon, c.icon), icon);
        EXPECT_EQ(bar.host.inkOf(bar.host.boundsOfText("Added to playlist"), dark.surface), dark.text);
        EXPECT_EQ(bar.host.inkOf(bar.host.boundsOfText("12 tracks"), dark.surface), c.detail);

        // What is announced: the message, the detail and the button; the icon says nothing.
        std::vector<std::string> said;
        for (const auto& n : bar.host.tester.semanticsTree(ui::semantics::TreeMode::UNMERGED)) {
            if (n.config.text)
                said.push_back(*n.config.text);
            if (n.config.contentDescription)
                said.push_back(*n.config.contentDescription);
        }
        EXPECT_EQ(said, (std::vector<std::string>{"Added to playlist", "12 tracks", "Dismiss"}));
    }
}

TEST(OrvelSnackbarTest, theTextColumnTakesWhatTheIconAndButtonLeaveAndAnEmptyDetailStillTakesALine) {
    Snackbar bar;
    bar.show("Saved", {});
    const IntRect window = bar.window();
    const IntRect button = bar.button();
    const IntRect message = bar.host.boundsOfText("Saved");
    EXPECT_EQ(button.right, window.right - END);
    EXPECT_EQ(button.width(), BUTTON);
    EXPECT_EQ(message.left, window.left + START + ICON + GAP);
    EXPECT_EQ(button.height(), window.height() - 2 * END) << "the button is the tallest child";
    EXPECT_TRUE(bar.host.tester.onAllNodes(ui::semantics::hasText(""), ui::semantics::TreeMode::UNMERGED).empty());

    bar.show("Saved", {.detail = ""});
    const auto empty = bar.host.tester.onNode(ui::semantics::hasText(""), ui::semantics::TreeMode::UNMERGED);
    EXPECT_EQ(empty.boundsInRoot.top, bar.host.boundsOfText("Saved").bottom);
    EXPECT_GT(empty.boundsInRoot.height(), 0);
}

TEST(OrvelSnackbarTest, longTextsWrapInANarrowParentWithTheIconAndButtonCentredAgainstThem) {
    for (int width : {600, 320}) {
        SCOPED_TRACE(width);
        Snackbar bar(width);
        const std::string message = "The playlist could not be saved because the disk is full";
        const std::string detail = "Free some space on the disk and try once more";
        bar.show(message, {.detail = detail, .isError = true});
        const IntRect window = bar.window();
        const IntRect text = bar.host.boundsOfText(message);
        const IntRect second = bar.host.boundsOfText(detail);
        const int column = window.width() - START - END - ICON - BUTTON - 2 * GAP;
        EXPECT_LE(std::max(text.width(), second.width()), column);
        EXPECT_EQ(text.left, window.left + START + ICON + GAP);
        if (width == 320)
            EXPECT_GT(second.bottom - text.top, BUTTON) << "wrapped, the text is taller than the button";
        const int centre = (text.top + second.bottom) / 2;
        const IntRect button = bar.button();
        EXPECT_EQ(button.width(), BUTTON) << "the button keeps its size";
        EXPECT_LE(std::abs((button.top + button.bottom) / 2 - centre), 1);
        const IntRect ink =
            bar.host.inkBox({window.left + START, window.top, window.left + START + ICON, window.bottom}, dark.accent);
        const IntRect expected = bar.iconAt(true, centre);
        EXPECT_LE(std::abs(ink.top - expected.top), 1);
        EXPECT_EQ(ink.width(), expected.width()) << "the icon keeps its 24 dp";
    }
}

TEST(OrvelSnackbarTest, everyTapCallsOnDismissAndTheBarStays) {
    Snackbar bar;
    bar.show("Saved", {});
    const auto button = bar.host.tester.onNodeWithContentDescription("Dismiss");
    bar.host.tester.performClick(button);
    bar.host.tester.performClick(button);
    EXPECT_EQ(bar.dismissals, 2);
    EXPECT_EQ(bar.host.tester.onAllNodesWithTag("snackbar").size(), 1u);
}

TEST(OrvelSnackbarTest, aPaintedFrameGivesItsOwnColoursInside) {
    const theme::OrvelFrameStyle* painted = nullptr;
    for (const auto& style : theme::OrvelFrameStyle::builtIn()) {
        if (style.paint && !painted)
            painted = &style;
    }
    ASSERT_NE(painted, nullptr);
    Snackbar bar;
    // Under the light scheme, whose text differs from the paint's.
    bar.host.setContent([&] {
        theme::OrveltideTheme(false, *painted, theme::OrvelFontStyle::Classic(), [&] {
            OrvelSnackbar("Saved", "Dismiss", [] {}, Modifier().testTag("snackbar"), {.detail = "Now"});
        });
    });
    const IntRect message = bar.host.boundsOfText("Saved");
    const IntRect detail = bar.host.boundsOfText("Now");
    const IntRect window = bar.window();
    const IntRect iconArea{window.left, window.top, message.left, window.bottom};
    EXPECT_FALSE(bar.host.inkBox(message, painted->paint->text).isEmpty());
    EXPECT_FALSE(bar.host.inkBox(detail, painted->paint->textDim).isEmpty());
    EXPECT_FALSE(bar.host.inkBox(iconArea, painted->paint->text).isEmpty());
    ASSERT_NE(painted->paint->text, theme::LightOrvelColors.text);
    EXPECT_TRUE(bar.host.inkBox(message, theme::LightOrvelColors.text).isEmpty()) << "not the light scheme's";
}

}  // namespace
}  // namespace orv::design::component
