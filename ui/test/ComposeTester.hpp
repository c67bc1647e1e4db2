#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/graphics/ImageBitmap.hpp"
#include "ui/host/WindowEnvironment.hpp"
#include "ui/input/BackHandler.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/input/PointerInputDispatcher.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/test/FakeInputServices.hpp"
#include "ui/test/RecordingHapticFeedback.hpp"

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

// How a node's text is matched by onNodeWithText: the whole text, or any part of it.
enum class TextMatch { EXACT, SUBSTRING };

// The headless harness: a scene on a main dispatcher with a virtual clock; no display. Frames happen only when
// the test asks (waitForIdle, advanceFrame, advanceTimeBy). The content gets what the window host gives its content
// (host::WindowEnvironment): a window shown and focused, a light appearance and haptic feedback that records.
// Thread affinity: the test's thread.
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
    // Hides or shows the window the content is in (as the window host does on minimise and restore), then waits
    // for idle.
    void setWindowVisible(bool visible);
    // Takes the keyboard focus from the window or gives it back (the lifecycle goes STARTED or RESUMED while
    // shown), then waits for idle.
    void setWindowFocused(bool focused);
    // Switches the desktop's dark appearance the content reads, then waits for idle.
    void setSystemDarkTheme(bool dark);
    lifecycle::Lifecycle& lifecycle() { return environment_.lifecycle(); }
    const RecordingHapticFeedback& hapticFeedback() const { return haptics_; }
    // Moves the clock one frame interval and renders a frame.
    void advanceFrame();
    // Moves the clock by `ms` in frame steps, rendering a frame at each.
    void advanceTimeBy(int64_t ms);

    // The one node with this test tag; throws std::runtime_error when there is none or more than one.
    SemanticsNodeInfo onNodeWithTag(const std::string& tag) const;
    std::vector<SemanticsNodeInfo> onAllNodesWithTag(const std::string& tag) const;
    std::vector<SemanticsNodeInfo> semanticsNodes() const;
    // The one node showing `text` (its semantics text); throws std::runtime_error when there is none or more
    // than one.
    SemanticsNodeInfo onNodeWithText(const std::string& text, TextMatch match = TextMatch::EXACT) const;
    std::vector<SemanticsNodeInfo> onAllNodesWithText(const std::string& text,
                                                      TextMatch match = TextMatch::EXACT) const;

    // The semantics tree (merged by default) and queries on it; onNode throws std::runtime_error unless exactly
    // one node matches.
    std::vector<semantics::SemanticsNode> semanticsTree(semantics::TreeMode mode = semantics::TreeMode::MERGED) const;
    std::vector<semantics::SemanticsNode> onAllNodes(const semantics::SemanticsMatcher& matcher,
                                                     semantics::TreeMode mode = semantics::TreeMode::MERGED) const;
    semantics::SemanticsNode onNode(const semantics::SemanticsMatcher& matcher,
                                    semantics::TreeMode mode = semantics::TreeMode::MERGED) const;
    semantics::SemanticsNode onNodeWithContentDescription(const std::string& description) const;

    // Input, each followed by waitForIdle. Pointer positions are scene pixels; the mouse is pointer 0.
    void sendPointer(const input::PointerInputEvent& event);
    void press(input::Offset at);
    void moveTo(input::Offset at);
    void release(input::Offset at);
    // The mouse leaves the window.
    void leaveWindow();
    // A press and a release at the centre of the node's visible part (inside the clipping nodes around it and the
    // scene); throws std::runtime_error("The node is not visible") when none of it is.
    void performClick(const semantics::SemanticsNode& node);
    // A press at `from`, a move every 10 ms along the straight line, and the release at `to` after `ms`.
    void swipe(input::Offset from, input::Offset to, int64_t ms);
    // Wheel notches at `at` (positive: down) with the keyboard modifiers held.
    void scrollWheel(input::Offset at, float notches, input::KeyboardModifiers modifiers = {});
    // Scrolls every scrolling node around `node` (one with a scroll action), innermost first, by the least that
    // shows it; throws std::runtime_error when the node is no longer in the tree.
    void performScrollTo(const semantics::SemanticsNode& node);
    // Scrolls a lazy list (`node`, one with a scroll-to-index action) so the item at `index`, or the one with
    // `key`, is at its start, then waits for idle; throws std::runtime_error when the node is no lazy list or has
    // no such item.
    void performScrollToIndex(const semantics::SemanticsNode& node, int index);
    void performScrollToKey(const semantics::SemanticsNode& node, const runtime::AnyKey& key);
    // Runs the node's set-progress action; false when it has none or refused the value.
    bool performSetProgress(const semantics::SemanticsNode& node, float value);
    // Runs the node's custom action with this label; false when it has none.
    bool performCustomAction(const semantics::SemanticsNode& node, const std::string& label);
    // A back press (Escape); returns whether a handler took it.
    bool pressBack();
    input::BackDispatcher& backDispatcher() { return environment_.backDispatcher(); }
    lifecycle::ViewModelStore& viewModelStore() { return environment_.viewModelStore(); }

    // Keys and text for the focused element, each followed by waitForIdle. sendKey returns whether it was taken
    // (by a handler, or by the back dispatcher for Escape and Back); pressKey sends a key's press and release
    // and returns whether the press was taken.
    bool sendKey(const input::KeyEvent& event);
    bool pressKey(input::Key key, input::KeyboardModifiers modifiers = {});
    // Text typed or committed by an input method; false when nothing focused takes text.
    bool typeText(const std::string& text);
    // An input method's composition under way (empty: it ends without committing).
    bool setComposition(const std::string& text, int cursor = -1);
    // Runs the node's keyboard action (its Enter key's); false when it has none.
    bool performKeyboardAction(const semantics::SemanticsNode& node);
    // Replaces the node's editable text through its semantics; false when it has no such action.
    bool performTextReplacement(const semantics::SemanticsNode& node, const std::string& text);
    input::FocusManager& focusManager() { return focus_; }
    FakeClipboard& clipboard() { return clipboard_; }
    FakeTextInputService& textInput() { return textInput_; }
    // The main dispatcher as a handle, for collecting flows in tests.
    std::shared_ptr<platform::concurrent::MainDispatcher> sharedDispatcher() const { return main_; }

    const graphics::ImageBitmap& captureToImage() const { return scene_->canvas().image(); }
    std::vector<uint8_t> capturePng() const;

    uint64_t recompositionCount() const { return scene_->composition().recompositionCount(); }
    uint64_t layoutCount() const { return scene_->layoutCount(); }
    uint64_t drawCount() const { return scene_->drawCount(); }
    uint64_t measureCount() const { return scene_->measureCount(); }
    int64_t nowMs() const;
    platform::concurrent::MainDispatcher& dispatcher() { return *main_; }
    layout::ComposeScene& scene() { return *scene_; }

  private:
    std::shared_ptr<platform::concurrent::MainDispatcher> main_;
    ComposeTestOptions options_;
    std::unique_ptr<layout::ComposeScene> scene_;
    std::unique_ptr<input::PointerInputDispatcher> pointerInput_ =
        std::make_unique<input::PointerInputDispatcher>(*scene_);
    RecordingHapticFeedback haptics_;
    host::WindowEnvironment environment_{true, true, haptics_, main_};
    FakeClipboard clipboard_;
    FakeTextInputService textInput_;
    input::FocusManager focus_{&textInput_};
    input::KeyInputDispatcher keys_{*scene_, focus_, environment_.backDispatcher()};
    input::Offset mousePosition_;
    bool mousePressed_ = false;
};

// One character per pixel, rows ending in '\n': each legend colour's letter, '.' for fully transparent and '?'
// for anything else. For pixel tests whose expected picture is drawn as text.
std::string asciiPicture(const graphics::ImageBitmap& image,
                         const std::vector<std::pair<graphics::Color, char>>& legend, unit::IntRect area = {});

// An ASCII picture drawn in cells, enlarged so that each character stands for a `factor` x `factor` block: the
// picture at density 1 as it is drawn at density `factor`, or a grid of units as pixels.
std::string scaledPicture(const std::string& picture, int factor);

}  // namespace orv::ui::test
