#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/graphics/ImageBitmap.hpp"
#include "ui/layout/ComposeScene.hpp"

namespace orv::ui::test {

struct ComposeTestOptions {
    int width = 320;
    int height = 240;
    unit::Density density{};
    graphics::Color background = graphics::Color::TRANSPARENT;
    int64_t frameIntervalMs = 16;
};

// A node found by its semantics: its bounds in the scene (in pixels) and what it says about itself.
struct SemanticsNodeInfo {
    unit::IntRect boundsInRoot;
    layout::SemanticsConfiguration config;
};

// The headless harness: a scene on a main dispatcher with a virtual clock; no display. Frames happen only when
// the test asks (waitForIdle, advanceFrame, advanceTimeBy). Thread affinity: the test's thread.
class ComposeTester {
public:
    explicit ComposeTester(ComposeTestOptions options = {});
    ~ComposeTester();
    ComposeTester(const ComposeTester&) = delete;
    ComposeTester& operator=(const ComposeTester&) = delete;

    // Sets the content and waits for idle.
    void setContent(std::function<void()> content);
    // Runs pending tasks and frames (without moving the clock) until nothing is invalid. Coroutines waiting for a
    // frame wait for advanceFrame/advanceTimeBy. Throws StateError after 100 frames that keep invalidating.
    void waitForIdle();
    // Moves the clock one frame interval and renders a frame.
    void advanceFrame();
    // Moves the clock by `ms` in frame steps, rendering a frame at each.
    void advanceTimeBy(int64_t ms);

    // The one node with this test tag; throws std::runtime_error when there is none or more than one.
    SemanticsNodeInfo onNodeWithTag(const std::string& tag) const;
    std::vector<SemanticsNodeInfo> onAllNodesWithTag(const std::string& tag) const;
    std::vector<SemanticsNodeInfo> semanticsNodes() const;

    const graphics::ImageBitmap& captureToImage() const { return scene_->canvas().image(); }
    std::vector<uint8_t> capturePng() const;

    uint64_t recompositionCount() const { return scene_->composition().recompositionCount(); }
    uint64_t layoutCount() const { return scene_->layoutCount(); }
    uint64_t drawCount() const { return scene_->drawCount(); }
    int64_t nowMs() const;
    platform::concurrent::MainDispatcher& dispatcher() { return *main_; }
    layout::ComposeScene& scene() { return *scene_; }

private:
    std::shared_ptr<platform::concurrent::MainDispatcher> main_;
    ComposeTestOptions options_;
    std::unique_ptr<layout::ComposeScene> scene_;
};

// One character per pixel, rows ending in '\n': each legend colour's letter, '.' for fully transparent and '?'
// for anything else. For pixel tests whose expected picture is drawn as text.
std::string asciiPicture(const graphics::ImageBitmap& image, const std::vector<std::pair<graphics::Color, char>>& legend,
                         unit::IntRect area = {});

}  // namespace orv::ui::test
