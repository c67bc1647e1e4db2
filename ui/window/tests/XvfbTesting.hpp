#pragma once

// Tests of the window host on a real X server: an Xvfb of their own on a free display, and SDL events pushed into
// the window's queue.
#include <gtest/gtest.h>

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/concurrent/Clock.hpp"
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

extern char** environ;

extern char** environ;

namespace orv::ui::window::testing {

// An Xvfb server started with -displayfd (it picks a free display and writes its number), stopped on destruction.
class XvfbServer {
  public:
    XvfbServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::string fd = std::to_string(fds[1]);
        const char* args[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen", "0",
                              "320x240x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        int failed = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(args), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (failed != 0) {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~XvfbServer() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    const std::optional<std::string>& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::optional<std::string> display_;
};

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

template <typename Done>
bool runUntil(Window& window, Done done) {
    for (int turn = 0; turn < 200 && !done(); ++turn) {
        if (!window.runOnce(20))
            return false;
    }
    return done();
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

    XvfbServer xvfb;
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
