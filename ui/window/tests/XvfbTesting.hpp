#pragma once

// Tests of the window host on a real X server (an Xvfb of their own): the fixture, and SDL events pushed into the
// window's queue.
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/concurrent/Clock.hpp"
#include "testing/WaitUntil.hpp"
#include "testing/XvfbServer.hpp"
#include "ui/window/Window.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define ORV_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_LSAN 1
#endif
#endif
#ifdef ORV_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace orv::ui::window::testing {

inline void pushButton(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

// How long a turn of runUntil() waits for an event, a post or a timer before `done` is looked at again.
inline constexpr int TURN_MS = 10;

// Runs the window's turns until `done` holds; false when the window closed or HANG_GUARD passed first. A turn returns
// as soon as an event, a post or a timer wakes it; the limit of a turn only has `done` looked at again when it
// changes with none of them (another thread's state, the X server's).
template <typename Done>
bool runUntil(Window& window, Done done) {
    const auto limit = std::chrono::steady_clock::now() + orv::testing::HANG_GUARD;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit || !window.runOnce(TURN_MS))
            return false;
    }
    return true;
}

// Runs turns until every event pushed so far has been handled, with all the turn took from the X server meanwhile: a
// marker pushed behind them comes back through the window's event hook (replaced for the while). What they do on
// the main thread is done then, so that "nothing came of it" is certain, not a guess after some turns.
inline bool runUntilPushedAreHandled(Window& window) {
    static const Uint32 marker = SDL_RegisterEvents(1);
    bool back = false;
    window.setEventHook([&back](const SDL_Event& event) { back = back || event.type == marker; });
    SDL_Event event{};
    event.type = marker;
    SDL_PushEvent(&event);
    const bool handled = runUntil(window, [&back] { return back; });
    window.setEventHook({});
    return handled;
}

// Each test gets its own X server and an SDL session on it, shut down afterwards.
class XvfbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.display()) << "Xvfb did not start (scripts/install-deps installs it)";
        setenv("DISPLAY", xvfb.display()->c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    void TearDown() override {
        // All of SDL, so its D-Bus connection is shut down too.
        SDL_Quit();
        unsetenv("DISPLAY");
    }
    std::shared_ptr<platform::concurrent::MainDispatcher> makeMain() const {
        return std::make_shared<platform::concurrent::MainDispatcher>(
            std::make_shared<platform::concurrent::SystemClock>(), Window::wakeUp);
    }

    orv::testing::XvfbServer xvfb;
#ifdef ORV_LSAN
    // SDL's X11 session leaves a few blocks in libraries it unloads again, and D-Bus keeps its connection cache;
    // neither is ours, so what this thread allocates while SDL runs is not counted as a leak.
    __lsan::ScopedDisabler sdlAllocations;
#endif
};

inline void pushKey(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
}

}  // namespace orv::ui::window::testing
