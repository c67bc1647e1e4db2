#pragma once

// Driving the program's real window from its own frames, for the in-process window tests and the screenshot tool:
// frames presented even while nothing changes, the semantics of what is shown, and clicks and keys sent as the
// desktop sends them.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/image/PngEncoder.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/window/Window.hpp"

namespace orv::host::testing {

// Asks for a frame every `periodMs` (an exposure of the window) until destroyed, so that a frame callback keeps
// being called while the content stands still. Destroy it on the frame that ends the run, while SDL still runs: an
// exposure pushed while the window shuts SDL's events down can wait forever on the queue's lock.
class FrameTicker {
  public:
    explicit FrameTicker(std::uint32_t windowId, int periodMs = 50)
        : thread_([this, windowId, periodMs] {
              while (!done_.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
                  SDL_Event event{};
                  event.type = SDL_WINDOWEVENT;
                  event.window.windowID = windowId;
                  event.window.event = SDL_WINDOWEVENT_EXPOSED;
                  SDL_PushEvent(&event);
              }
          }) {}
    ~FrameTicker() {
        done_ = true;
        thread_.join();
    }
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

inline std::uint32_t windowIdOf(ui::window::Window& window) {
    return SDL_GetWindowID(window.sdlWindow());
}

// Every node that says something, the window's content and then its layers (dialogs, menus).
inline std::vector<ui::semantics::SemanticsNode> shownNodes(
    ui::window::Window& window, ui::semantics::TreeMode mode = ui::semantics::TreeMode::UNMERGED) {
    auto& scene = window.scene();
    std::vector<ui::semantics::SemanticsNode> nodes;
    if (scene.root())
        nodes = ui::semantics::buildSemanticsTree(*scene.root(), mode);
    for (const auto& layer : scene.layers()) {
        for (auto& node : ui::semantics::buildSemanticsTree(*layer, mode))
            nodes.push_back(std::move(node));
    }
    return nodes;
}

// The first node in tree order that `is` takes.
inline std::optional<ui::semantics::SemanticsNode> firstNode(
    ui::window::Window& window, const std::function<bool(const ui::semantics::SemanticsNode&)>& is,
    ui::semantics::TreeMode mode = ui::semantics::TreeMode::UNMERGED) {
    for (auto& node : shownNodes(window, mode)) {
        if (is(node))
            return node;
    }
    return std::nullopt;
}

// The centre of the first node with this text or content description, in window pixels.
inline std::optional<std::pair<int, int>> centreOf(ui::window::Window& window, const std::string& label) {
    for (const auto& node : shownNodes(window)) {
        const bool text = node.config.text && *node.config.text == label;
        bool description = false;
        for (const auto& said : node.contentDescriptions)
            description = description || said == label;
        if (text || description) {
            const auto& at = node.boundsInRoot;
            return std::pair<int, int>{(at.left + at.right) / 2, (at.top + at.bottom) / 2};
        }
    }
    return std::nullopt;
}

inline bool shows(ui::window::Window& window, const std::string& label) {
    return centreOf(window, label).has_value();
}

// The mouse moved to window point (x, y), with the left button held when `held`.
inline void moveTo(std::uint32_t windowId, int x, int y, bool held = false) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = windowId;
    motion.motion.state = held ? SDL_BUTTON_LMASK : 0;
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
}

// The left button pressed (`down`) or released at window point (x, y).
inline void button(std::uint32_t windowId, int x, int y, bool down) {
    SDL_Event button{};
    button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    button.button.windowID = windowId;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    button.button.clicks = 1;
    button.button.x = x;
    button.button.y = y;
    SDL_PushEvent(&button);
}

// The mouse's back button (the first extra button) pressed and released.
inline void pressMouseBack(std::uint32_t windowId) {
    for (auto type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event back{};
        back.type = type;
        back.button.windowID = windowId;
        back.button.button = SDL_BUTTON_X1;
        back.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        back.button.clicks = 1;
        SDL_PushEvent(&back);
    }
}

// A left click at window point (x, y): a move there, a press and a release.
inline void click(std::uint32_t windowId, int x, int y) {
    moveTo(windowId, x, y);
    button(windowId, x, y, true);
    button(windowId, x, y, false);
}

// A turn of the mouse wheel by `notches` at window point (x, y): positive turns it away from the user (up).
inline void wheel(std::uint32_t windowId, int x, int y, float notches) {
    moveTo(windowId, x, y);
    SDL_Event turn{};
    turn.type = SDL_MOUSEWHEEL;
    turn.wheel.windowID = windowId;
    turn.wheel.y = static_cast<int>(notches);
    turn.wheel.preciseY = notches;
    turn.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    turn.wheel.mouseX = x;
    turn.wheel.mouseY = y;
    SDL_PushEvent(&turn);
}

// A key pressed and released, with the modifiers `mod` held (KMOD_SHIFT...).
inline void pressKey(std::uint32_t windowId, SDL_Scancode scancode, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    for (auto type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = windowId;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }
}

inline void pressEscape(std::uint32_t windowId) {
    pressKey(windowId, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
}

// Text typed into the focused field (at most 31 bytes, as one SDL text event holds).
inline void typeText(std::uint32_t windowId, const std::string& text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    text.copy(event.text.text, sizeof(event.text.text) - 1);
    SDL_PushEvent(&event);
}

// A left click at the middle of what shows of `node` (of the whole node when none of it is known to show), in the
// window's points.
inline void clickNode(ui::window::Window& window, const ui::semantics::SemanticsNode& node) {
    const auto& box = node.visibleBoundsInRoot.isEmpty() ? node.boundsInRoot : node.visibleBoundsInRoot;
    const float scale = static_cast<float>(window.density().density);
    click(windowIdOf(window), static_cast<int>((box.left + box.right) / 2 / scale),
          static_cast<int>((box.top + box.bottom) / 2 / scale));
}

// The window as last drawn, written to `path` as a PNG.
inline void savePng(ui::window::Window& window, const std::filesystem::path& path) {
    const auto shot = window.screenshot();
    const auto png = ui::image::encodePng({shot.width(), shot.height(), {shot.rgba().begin(), shot.rgba().end()}});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

}  // namespace orv::host::testing
