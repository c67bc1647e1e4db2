#pragma once

// An X server of a test's own: Xvfb on a free display.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

extern char** environ;

#include "testing/RunProgram.hpp"

namespace orv::testing {

// Started with -displayfd (it picks a free display and writes its number), stopped on destruction. `screen` is
// Xvfb's WIDTHxHEIGHTxDEPTH of screen 0. With -noreset: by default the server resets when its last client goes,
// and a client that connects meanwhile (a program's first window, just as a test's look at the screen closes)
// finds its connection broken.
class XvfbServer {
  public:
    explicit XvfbServer(const char* screen = "320x240x24") {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::string fd = std::to_string(fds[1]);
        const char* args[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen",  "0",
                              screen, "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Started with no signal blocked, so the destructor's SIGTERM ends it.
        int failed = spawnWithNoSignalBlocked(pid_, "Xvfb", &actions, const_cast<char* const*>(args), environ, true);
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

}  // namespace orv::testing
