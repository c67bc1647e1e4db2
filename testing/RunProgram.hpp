#pragma once

// Runs a command-line tool from a test or a benchmark (xz, tar) without a shell: the arguments go to the program
// as they are, so nothing in them is ever interpreted.

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace orv::testing {

// Runs `arguments[0]` (looked up on PATH) with the rest as its arguments and waits for it. Its standard output goes
// to `standardOutput` (created or truncated) when given, else to the caller's. Returns the exit status; a program
// that could not be started or that was killed by a signal throws std::runtime_error.
inline int runProgram(const std::vector<std::string>& arguments,
                      const std::optional<std::filesystem::path>& standardOutput = std::nullopt) {
    if (arguments.empty()) {
        throw std::invalid_argument("runProgram needs the program's name");
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string outputPath = standardOutput ? standardOutput->string() : std::string();
    if (standardOutput) {
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("Could not start " + arguments[0] + ": error " + std::to_string(error));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) {
            throw std::runtime_error("Could not wait for " + arguments[0]);
        }
    }
    if (!WIFEXITED(status)) {
        throw std::runtime_error(arguments[0] + " did not exit normally");
    }
    return WEXITSTATUS(status);
}

// Starts `program` (looked up on PATH when `searchPath`) with no signal blocked, whatever the caller blocks (the
// host blocks its quit signals for its signal thread), so that a SIGTERM sent to it ends it. Returns
// posix_spawn's error (0 when started).
inline int spawnWithNoSignalBlocked(pid_t& pid, const char* program, const posix_spawn_file_actions_t* actions,
                                    char* const argv[], char* const envp[], bool searchPath = false) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const int error = searchPath ? posix_spawnp(&pid, program, actions, &attributes, argv, envp)
                                 : posix_spawn(&pid, program, actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// Starts a server (looked up on PATH, with no signal blocked, so that a SIGTERM ends it) that writes one line on a
// pipe once it is ready (its display, its address): `arguments` makes its arguments from the pipe's descriptor
// number. Returns that line, none when the server could not start or wrote nothing within `waitMs`; `pid` is the
// started process, -1 when none.
inline std::optional<std::string> startServerReadingLine(
    pid_t& pid, const std::function<std::vector<std::string>(const std::string& fd)>& arguments, int waitMs) {
    pid = -1;
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const std::vector<std::string> given = arguments(std::to_string(fds[1]));
    std::vector<char*> argv;
    for (const std::string& argument : given)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int failed = spawnWithNoSignalBlocked(pid, argv[0], &actions, argv.data(), environ, true);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed != 0) {
        pid = -1;
        close(fds[0]);
        return std::nullopt;
    }
    std::string line;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, waitMs) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(fds[0]);
    if (line.empty())
        return std::nullopt;
    return line;
}

}  // namespace orv::testing
