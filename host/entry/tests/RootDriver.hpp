#pragma once

// Driving the core's root content in a ComposeTester: finding texts and running the core's dispatcher and the
// frames until something shows.
#include <string>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "testing/WaitUntil.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::host::entry::testing {

inline std::vector<ui::semantics::SemanticsNode> nodesWithText(ui::test::ComposeTester& tester,
                                                               const std::string& text) {
    return tester.onAllNodes(ui::semantics::hasText(text), ui::semantics::TreeMode::UNMERGED);
}

// Whether a node labelled `text` takes clicks now. A disabled button ignores a click, the user's as a test's, and a
// button can be shown before what enables it has reached the screen (a count read on the IO pool, say): a test
// clicks once this holds.
inline bool takesClicks(ui::test::ComposeTester& tester, const std::string& text) {
    return !tester
                .onAllNodes(ui::semantics::hasText(text) && ui::semantics::hasClickAction() &&
                            ui::semantics::isEnabled())
                .empty();
}

// Runs the core's dispatcher (made by pumpedMain with `posts`) and the frames until `done` holds, waking at each
// post; false once HANG_GUARD has passed without.
template <typename F>
bool runUntil(platform::concurrent::MainDispatcher& main, const orv::testing::PostSignal& posts,
              ui::test::ComposeTester& tester, F done) {
    return orv::testing::pumpUntil(
        posts,
        [&] {
            main.runUntilIdle();
            tester.waitForIdle();
        },
        done);
}

}  // namespace orv::host::entry::testing
