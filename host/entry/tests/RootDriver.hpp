#pragma once

// Driving the core's root content in a ComposeTester: finding texts and running the core's dispatcher and the
// frames until something shows.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::host::entry::testing {

inline std::vector<ui::semantics::SemanticsNode> nodesWithText(ui::test::ComposeTester& tester,
                                                               const std::string& text) {
    return tester.onAllNodes(ui::semantics::hasText(text), ui::semantics::TreeMode::UNMERGED);
}

// Runs the core's dispatcher and the frames until `done` holds (at most 20 s).
template <typename F>
bool runUntil(platform::concurrent::MainDispatcher& main, ui::test::ComposeTester& tester, F done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        main.runUntilIdle();
        tester.waitForIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace orv::host::entry::testing
