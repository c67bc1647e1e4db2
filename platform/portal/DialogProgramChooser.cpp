#include "platform/portal/DialogProgramChooser.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/concurrent/CancelledError.hpp"

extern char** environ;

namespace orv::platform::portal {

namespace {

constexpr int CANCELLED_EXIT = 1;
// How often a running dialog looks at its stop token.
constexpr int STOP_POLL_MS = 100;

// Closes a descriptor when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Stops the program and reaps it.
void stopProgram(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

std::filesystem::path suggestedPath(const std::string& name) {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / name;
    return name;
}

}  // namespace

DialogProgramChooser::DialogProgramChooser(DialogProgram program) : program_(program) {}

std::vector<std::filesystem::path> DialogProgramChooser::open(const OpenRequest& request, std::stop_token stop) {
    std::vector<std::string> arguments;
    if (program_ == DialogProgram::ZENITY) {
        arguments = {"zenity", "--file-selection", "--title", request.title};
        if (request.directory)
            arguments.push_back("--directory");
        if (request.multiple) {
            arguments.push_back("--multiple");
            arguments.push_back("--separator=\n");
        }
    } else if (request.directory) {
        arguments = {"kdialog", "--title", request.title, "--getexistingdirectory"};
    } else {
        arguments = {"kdialog", "--title", request.title, "--getopenfilename"};
        if (request.multiple) {
            arguments.push_back("--multiple");
            arguments.push_back("--separate-output");
        }
    }
    auto paths = run(arguments, std::move(stop));
    if (!request.multiple && paths.size() > 1)
        paths.resize(1);
    return paths;
}

std::optional<std::filesystem::path> DialogProgramChooser::save(const SaveRequest& request, std::stop_token stop) {
    const std::string suggested = suggestedPath(request.currentName).string();
    std::vector<std::string> arguments;
    if (program_ == DialogProgram::ZENITY)
        arguments = {"zenity",      "--file-selection",       "--save", "--confirm-overwrite", "--title",
                     request.title, "--filename=" + suggested};
    else
        arguments = {"kdialog", "--title", request.title, "--getsavefilename", suggested};
    const auto paths = run(arguments, std::move(stop));
    if (paths.empty())
        return std::nullopt;
    return paths.front();
}

std::vector<std::filesystem::path> DialogProgramChooser::run(const std::vector<std::string>& arguments,
                                                             std::stop_token stop) const {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw FileChooserFailed(std::string("The file chooser could not be started: ") + std::strerror(errno));
    Descriptor output{fds[0]};
    Descriptor input{fds[1]};

    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, input.fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed == ENOENT || failed == EACCES || failed == ENOTDIR)
        throw FileChooserUnavailable(arguments.front() + " is not installed");
    if (failed != 0)
        throw FileChooserFailed(arguments.front() + " could not be started: " + std::strerror(failed));
    ::close(input.fd);
    input.fd = -1;

    std::string text;
    char buffer[4096];
    for (;;) {
        if (stop.stop_requested()) {
            stopProgram(pid);
            throw concurrent::CancelledError{};
        }
        pollfd ready{output.fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, STOP_POLL_MS);
        if (polled < 0 && errno != EINTR) {
            stopProgram(pid);
            throw FileChooserFailed(arguments.front() + " could not be read");
        }
        if (polled <= 0)
            continue;
        const ssize_t count = ::read(output.fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (text.size() + static_cast<std::size_t>(count) > MAX_OUTPUT_BYTES) {
            stopProgram(pid);
            throw FileChooserFailed(arguments.front() + " answered with too much text");
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw FileChooserFailed(arguments.front() + " could not be waited for");
    }
    if (!WIFEXITED(status))
        throw FileChooserFailed(arguments.front() + " ended without an answer");
    if (WEXITSTATUS(status) == CANCELLED_EXIT)
        return {};
    if (WEXITSTATUS(status) != 0)
        throw FileChooserFailed(arguments.front() + " failed with exit status " + std::to_string(WEXITSTATUS(status)));

    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (line.starts_with('/'))
            paths.emplace_back(std::string(line));
        start = end + 1;
    }
    return paths;
}

}  // namespace orv::platform::portal
