#include "design/component/OrvelDialog.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"

namespace orv::design::component {
namespace {

using namespace ui::unit::literals;
using ui::layout::Box;
using ui::layout::Modifier;

// An app with a clickable box under a dialog that the app shows while `shown` holds; the dialog's body is a row of
// `bodyWidth` with the tag "body".
struct DialogApp {
    explicit DialogApp(ui::test::ComposeTestOptions options = {.width = 800, .height = 600, .density = {2}})
        : host(options) {}

    void show(OrvelDialogOptions options, ui::unit::Dp bodyWidth = 100_dp) {
        host.setContent([this, options, bodyWidth] {
            Box(Modifier().fillMaxSize().testTag("app").then(ui::input::clickable([this] { ++appClicks; })));
            if (!shown.value())
                return;
            OrvelDialog([this] { ++dismissals; }, "Delete", [this] { ++confirmations; }, Modifier().testTag("window"),
                        options, [bodyWidth] { Box(Modifier().width(bodyWidth).height(10_dp).testTag("body")); });
        });
    }
    ui::unit::IntRect bounds(const std::string& tag) const { return host.tester.onNodeWithTag(tag).boundsInRoot; }
    // A button's outer edges: its clickable node lies inside the 2 dp border.
    ui::unit::IntRect button(const std::string& text) const {
        const auto r = host.tester.onNode(ui::semantics::hasText(text)).boundsInRoot;
        const int border = 2 * 2;
        return {r.left - border, r.top - border, r.right + border, r.bottom + border};
    }
    void click(ui::input::Offset at) {
        host.tester.press(at);
        host.tester.release(at);
    }

    testing::ComponentHost host;
    ui::runtime::MutableState<bool> shown{true};
    int dismissals = 0;
    int confirmations = 0;
    int appClicks = 0;
};

TEST(OrvelDialogTest, backAndAnOutsideClickDismissOnlyADismissibleDialogWhichStaysUntilTheCallerRemovesIt) {
    for (bool dismissible : {true, false}) {
        SCOPED_TRACE(dismissible ? "dismissible" : "not dismissible");
        DialogApp app;
        app.show({.dismissText = "Keep", .dismissible = dismissible});
        EXPECT_TRUE(app.host.tester.pressBack()) << "back never reaches the app below";
        EXPECT_EQ(app.dismissals, dismissible ? 1 : 0);
        app.click({10, 10});  // on the app, outside the window
        EXPECT_EQ(app.dismissals, dismissible ? 2 : 0);
        EXPECT_EQ(app.appClicks, 0);
        EXPECT_EQ(app.host.tester.onAllNodesWithTag("window").size(), 1u);

        app.host.tester.performClick(app.host.tester.onNode(ui::semantics::hasText("Keep")));
        EXPECT_EQ(app.dismissals, dismissible ? 3 : 1) << "the dismiss button always dismisses";
        app.host.tester.performClick(app.host.tester.onNode(ui::semantics::hasText("Delete")));
        EXPECT_EQ(app.confirmations, 1);
        EXPECT_EQ(app.host.tester.onAllNodesWithTag("window").size(), 1u);

        app.shown.setValue(false);
        app.host.tester.waitForIdle();
        EXPECT_TRUE(app.host.tester.onAllNodesWithTag("window").empty());
        app.click({10, 10});
        EXPECT_EQ(app.appClicks, 1);
    }
}

TEST(OrvelDialogTest, theConfirmButtonEndsTheRowWithTheDismissButton8DpToItsLeft) {
    DialogApp app;
    app.show({});
    const auto body = app.bounds("body");
    const auto window = app.bounds("window");
    const auto alone = app.button("Delete");
    EXPECT_EQ(alone.right, window.right - (3 + 12) * 2) << "flush right inside the frame and padding";
    EXPECT_EQ(alone.top, body.bottom + 16 * 2);
    EXPECT_TRUE(app.host.tester.onAllNodesWithText("Keep").empty());

    app.show({.dismissText = "Keep"});
    const auto dismiss = app.button("Keep");
    const auto confirm = app.button("Delete");
    EXPECT_EQ(confirm, alone);
    EXPECT_EQ(dismiss.right, confirm.left - 8 * 2);
    EXPECT_EQ(dismiss.top, confirm.top);
}

TEST(OrvelDialogTest, theWindowIsBetween240And400DpWideUnlessTheWindowBelowIsNarrower) {
    struct Case {
        const char* name;
        int sceneWidth;
        ui::unit::Dp bodyWidth;
        int windowWidth;
    };
    for (const Case& c : {Case{"narrow body", 1200, 20_dp, 240 * 2}, Case{"middle", 1200, 300_dp, (300 + 30) * 2},
                          Case{"wide body", 1200, 600_dp, 400 * 2}, Case{"narrow scene", 400, 20_dp, 400 - 48 * 2}}) {
        SCOPED_TRACE(c.name);
        DialogApp app({.width = c.sceneWidth, .height = 700, .density = {2}});
        app.show({}, c.bodyWidth);
        const auto window = app.bounds("window");
        EXPECT_EQ(window.width(), c.windowWidth);
        EXPECT_EQ(window.left, (c.sceneWidth - c.windowWidth) / 2) << "centred";
    }
}

TEST(OrvelDialogTest, aTitleGetsItsPlateAndNoTitleStartsTheBodyInsideTheFrame) {
    for (const std::optional<std::string>& title :
         {std::optional<std::string>(), std::optional<std::string>("Sure?")}) {
        SCOPED_TRACE(title.value_or("(none)"));
        DialogApp app;
        app.show({.title = title});
        const auto window = app.bounds("window");
        const auto body = app.bounds("body");
        // Classic: a 3 dp band and 12 dp padding; the plate is 22 dp high.
        EXPECT_EQ(body.top - window.top, title ? (22 + 12) * 2 : (3 + 12) * 2);
        EXPECT_EQ(app.host.tester.onAllNodesWithText("Sure?").size(), title ? 1u : 0u);
    }
}

}  // namespace
}  // namespace orv::design::component
