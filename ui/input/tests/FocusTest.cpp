// Focus requests, focus state and key dispatch on the headless harness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/concurrent/Task.hpp"
#include "platform/log/ProcessLog.hpp"
#include "testing/RecordingLog.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::input {
namespace {

using layout::Box;
using layout::Modifier;
using test::ComposeTester;
using namespace unit::literals;

// The answer goes out through the shared flag because a Task<void> has no result to return. Both
// parameters are taken by value, so the coroutine keeps its own copies and nothing dangles once
// the call that made it has returned.
platform::concurrent::Task<void> askFocus(FocusRequester requester, std::shared_ptr<bool> granted) {
    *granted = requester.requestFocus();
    co_return;
}

// Follows one element through gaining, losing, regaining and finally leaving with the focus,
// checking the interaction source, the semantics tree and the change callback against each other.
TEST(FocusTest, ARequesterBindsAtCompositionSoAFirstEffectFocusesAndLeavingGivesTheFocusUp) {
    ComposeTester tester({.width = 40, .height = 40});
    FocusRequester requester;
    MutableInteractionSource source;
    runtime::MutableState<bool> shown(true);
    auto granted = std::make_shared<bool>(false);
    std::vector<bool> changes;
    tester.setContent([&] {
        // Declared ahead of the Box on purpose: the request must still find the requester bound,
        // although the element comes later in the content.
        runtime::LaunchedEffect(0, askFocus(requester, granted));
        if (shown.value()) {
            Box(Modifier()
                    .size(10_dp)
                    .testTag("box")
                    .then(focusRequester(requester))
                    .then(onFocusChanged([&](bool focused) { changes.push_back(focused); }))
                    .then(focusable(true, source)));
        }
    });
    // Nothing waits between setContent and this check, so the first effect has to have run by the
    // time setContent returns.
    EXPECT_TRUE(*granted);
    EXPECT_TRUE(collectIsFocusedAsState(source).value());
    EXPECT_TRUE(tester.onNode(semantics::hasTestTag("box") && semantics::isFocused()).config.focused);

    tester.focusManager().clearFocus();
    EXPECT_FALSE(collectIsFocusedAsState(source).value());
    EXPECT_FALSE(tester.onNodeWithTag("box").config.focused.value());

    // The element must hold the focus again before it goes, or its leaving would have nothing to
    // give up and the last false below would be absent.
    EXPECT_TRUE(requester.requestFocus());
    shown.setValue(false);
    tester.waitForIdle();
    EXPECT_EQ(tester.focusManager().focused(), nullptr);
    EXPECT_FALSE(collectIsFocusedAsState(source).value());
    // In order: true from the effect, false from clearFocus, true from the second request, false
    // from leaving the composition.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
    // Gone: its requester no longer reaches it.
    EXPECT_FALSE(requester.requestFocus());
}

TEST(FocusTest, AnUnboundRequesterReturnsFalseAndLogsAndADisabledElementRefuses) {
    orv::testing::RecordingLog log;
    // Declared after the log it writes to, so it is destroyed first and the process log never
    // points at a dead recorder.
    const platform::log::ScopedProcessLog logged(log);
    EXPECT_FALSE(FocusRequester().requestFocus());
    // An ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("before it was attached"), std::string::npos) << log.lines()[0];

    ComposeTester tester({.width = 40, .height = 40});
    FocusRequester requester;
    runtime::MutableState<bool> enabled(true);
    tester.setContent(
        [&] { Box(Modifier().size(10_dp).then(focusRequester(requester)).then(focusable(enabled.value()))); });
    EXPECT_TRUE(requester.requestFocus());
    enabled.setValue(false);
    tester.waitForIdle();
    EXPECT_EQ(tester.focusManager().focused(), nullptr);
    // Unlike the first half, the Box is still composed with its requester; the refusal comes from
    // focusable being false.
    EXPECT_FALSE(requester.requestFocus());
    EXPECT_FALSE(requester.freeFocus());
}

// Root (outer box) > middle box > focused leaf; every level logs its preview and its handler.
struct KeyTree {
    std::vector<std::string> log;
    // The one log name whose callback returns true, such as "preview root" or "leaf". Empty
    // matches no name, so every callback lets the key pass.
    std::string consumer;
    FocusRequester requester;
    int backs = 0;

    // Gives one node both callbacks, which share take() and differ only by the "preview " prefix.
    // They capture this, so a composed KeyTree must not be copied or moved elsewhere.
    Modifier level(const std::string& name) {
        return Modifier()
            .then(onPreviewKeyEvent([this, name](const KeyEvent& e) { return take("preview " + name, e); }))
            .then(onKeyEvent([this, name](const KeyEvent& e) { return take(name, e); }));
    }
    // Only presses are logged, which keeps one entry per callback for a whole key stroke, but the
    // consumer claims releases as well.
    bool take(const std::string& what, const KeyEvent& e) {
        if (e.isDown())
            log.push_back(what);
        return what == consumer;
    }
    // Only the leaf is focusable, so a key can reach the two outer boxes just by lying on the path
    // to it.
    void compose() {
        BackHandler(true, [this] { ++backs; });
        Box(level("root").size(30_dp), [this] {
            Box(level("middle").size(20_dp),
                [this] { Box(level("leaf").size(10_dp).then(focusRequester(requester)).then(focusable())); });
        });
    }
};

// Each case expects a prefix of one full route, since consuming a key ends its journey at that
// callback.
TEST(FocusTest, KeysArePreviewedFromTheRootDownThenHandledFromTheFocusedNodeUp) {
    const std::vector<std::string> all = {"preview root", "preview middle", "preview leaf", "leaf", "middle", "root"};
    struct Case {
        std::string consumer;
        size_t reached;  // how many of `all` see the press
    };
    // "leaf" gives 4: three previews, then the leaf's own handler. "root" and the empty consumer
    // both give 6 and are told apart only by what pressKey returns.
    for (const Case& c : {Case{"", 6}, Case{"preview root", 1}, Case{"leaf", 4}, Case{"root", 6}}) {
        SCOPED_TRACE("consumed by '" + c.consumer + "'");
        // A new tester and tree for each case, so neither focus nor log entries carry over.
        ComposeTester tester({.width = 40, .height = 40});
        KeyTree tree;
        tree.consumer = c.consumer;
        tester.setContent([&] { tree.compose(); });
        // Nothing focused: the keys reach no node.
        tester.pressKey(Key::A);
        EXPECT_TRUE(tree.log.empty());

        ASSERT_TRUE(tree.requester.requestFocus());
        bool taken = tester.pressKey(Key::A);
        EXPECT_EQ(taken, !c.consumer.empty());
        EXPECT_EQ(tree.log, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.reached)));
    }
}

TEST(FocusTest, AnEscapeNobodyConsumesGoesBackAndOneANodeConsumesDoesNot) {
    for (bool consumed : {false, true}) {
        ComposeTester tester({.width = 40, .height = 40});
        KeyTree tree;
        tree.consumer = consumed ? "middle" : "";
        tester.setContent([&] { tree.compose(); });
        ASSERT_TRUE(tree.requester.requestFocus());
        // True in both rounds, once because of the back handler and once because of the middle
        // box, so only the backs count tells them apart.
        EXPECT_TRUE(tester.pressKey(Key::ESCAPE));
        EXPECT_TRUE(tester.pressKey(Key::BACK));
        // A held key's repeats and releases never go back.
        tester.sendKey({Key::ESCAPE, KeyEventType::DOWN, {}, true});
        // Two is one for ESCAPE and one for BACK; a repeat that went back would make it three.
        EXPECT_EQ(tree.backs, consumed ? 0 : 2) << "consumed " << consumed;
    }
}

// The window giving the keyboard to another one (a file chooser) and getting it back: the element focused when it
// went has the focus again, if the focus was lost meanwhile; one focused meanwhile keeps it.
TEST(FocusTest, TheWindowGettingTheKeyboardBackGivesTheFocusBackToWhatHadIt) {
    for (bool otherTookIt : {false, true}) {
        SCOPED_TRACE(otherTookIt ? "another took it meanwhile" : "lost meanwhile");
        ComposeTester tester({.width = 100, .height = 100});
        FocusRequester first;
        FocusRequester second;
        tester.setContent([&] {
            layout::Column([&] {
                Box(Modifier().size(10_dp).testTag("first").then(focusRequester(first)).then(focusable()));
                Box(Modifier().size(10_dp).testTag("second").then(focusRequester(second)).then(focusable()));
            });
        });
        ASSERT_TRUE(first.requestFocus());
        // The window has to lose the keyboard while the first box is still focused, since that is
        // the element to be remembered.
        tester.setWindowFocused(false);
        if (otherTookIt)
            second.requestFocus();
        else
            tester.focusManager().clearFocus();
        tester.setWindowFocused(true);
        const auto focused = tester.onAllNodes(semantics::isFocused());
        // Exactly one node: when the second box took the focus, the first must not be marked
        // focused beside it.
        ASSERT_EQ(focused.size(), 1u);
        EXPECT_EQ(focused.front().config.testTag, otherTookIt ? "second" : "first");
    }
}

}  // namespace
}  // namespace orv::ui::input
