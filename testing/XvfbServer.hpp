#pragma once

// An X server of a test's own: Xvfb on a free display.

#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/RunProgram.hpp"

namespace orv::testing {

// Started with -displayfd (it picks a free display and writes its number), stopped on destruction. `screen` is
// Xvfb's WIDTHxHEIGHTxDEPTH of screen 0. With -noreset: by default the server resets when its last client goes,
// and a client that connects meanwhile (a program's first window, just as a test's look at the screen closes)
// finds its connection broken.
class XvfbServer {
  public:
    explicit XvfbServer(const char* screen = "320x240x24") {
        const auto number = startServerReadingLine(
            pid_,
            [screen](const std::string& fd) {
                return std::vector<std::string>{"Xvfb", "-displayfd", fd,    "-screen", "0",
                                                screen, "-nolisten",  "tcp", "-noreset"};
            },
            10000);
        if (number)
            display_ = ":" + *number;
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
