// Design note. A helper is alive from its start until its first failure; then its process has been killed (when
// still running) and reaped, the socket is closed and `failure_` holds the sentence that every later request
// throws. Waiting is one poll loop over the socket: the deadline is the request's bound, moved nearer once a
// newer command is noticed (and, for a seek, after telling the helper to stop).
#include "playback/isolated/HelperProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/isolated/Sanitizers.hpp"

namespace orv::playback::isolated {

namespace {

using namespace std::chrono_literals;

constexpr auto POLL_SLICE = 5ms;     // how often a newer command is looked for while waiting
constexpr auto EXIT_GRACE = 1000ms;  // how long a helper that closed its socket has to end by itself
constexpr auto REAP_SLICE = 2ms;
constexpr std::size_t INBOX_BYTES = 64 * 1024;

std::string stoppedWorking(const std::string& reason) {
    return "The player for this file stopped working (" + reason + ")";
}

std::string signalName(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation != nullptr ? "signal SIG" + std::string(abbreviation) : "signal " + std::to_string(signal);
}

std::string describeStatus(int status) {
    if (WIFSIGNALED(status)) {
        return signalName(WTERMSIG(status));
    }
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return "it ended";
}

// The environment a helper gets: nothing of the user's but the sanitizers' settings of a test build.
std::vector<std::string> helperEnvironment() {
    std::vector<std::string> environment;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        std::string value = std::getenv(name) != nullptr ? std::getenv(name) : "";
        // The address-space limit cannot hold under AddressSanitizer, so the sanitizer's own limit on resident
        // memory stands in for it. The helper's system-call filter forbids running the symbolizer, so reports
        // give modules and offsets. A helper the sanitizer stops on a fault ends with a signal (SIGABRT) as the
        // fault alone would have ended it, not with the sanitizer's exit status, whatever this process was given.
        if (UNDER_ADDRESS_SANITIZER && std::strcmp(name, "ASAN_OPTIONS") == 0) {
            constexpr const char* HELPER_ASAN = "hard_rss_limit_mb=1024:symbolize=0:abort_on_error=1";
            value += value.empty() ? HELPER_ASAN : std::string(":") + HELPER_ASAN;
        }
        if (!value.empty()) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    return environment;
}

}  // namespace

HelperProcess::HelperProcess(const std::filesystem::path& program, std::chrono::milliseconds startup,
                             std::function<bool()> newerCommandWaiting, Role role)
    : role_(role), newerCommandWaiting_(std::move(newerCommandWaiting)) {
    const auto cannotStart = [](const std::string& reason) {
        return api::AudioDecodeException("The player for this file could not be started (" + reason + ")",
                                         api::FailureKind::PLAYER_NOT_STARTED);
    };
    try {
        ring_ = ChunkRing::create();
    } catch (const std::system_error& error) {
        throw cannotStart(error.what());
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw cannotStart(std::strerror(errno));
    }
    // The helper's descriptors are set from copies above all of them, so that no move overwrites a descriptor
    // that a later one takes (a socket at 3, say, before the ring is moved there).
    const int socketCopy = ::fcntl(ends[1], F_DUPFD_CLOEXEC, SOCKET_DESCRIPTOR + 1);
    ::close(ends[1]);
    const int ringCopy = ::fcntl(ring_->descriptor(), F_DUPFD_CLOEXEC, SOCKET_DESCRIPTOR + 1);
    if (socketCopy < 0 || ringCopy < 0) {
        const int error = errno;
        for (const int descriptor : {ends[0], socketCopy, ringCopy}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
        throw cannotStart(std::strerror(error));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, socketCopy, SOCKET_DESCRIPTOR);
    posix_spawn_file_actions_adddup2(&actions, ringCopy, ChunkRing::RING_DESCRIPTOR);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string path = program.string();
    std::string argument = role == Role::GSF_PROBES ? GSF_PROBES_ARGUMENT : PROBES_ARGUMENT;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    if (role != Role::PLAYS) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = helperEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const int error = ::posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(socketCopy);
    ::close(ringCopy);
    if (error != 0) {
        ::close(ends[0]);
        throw cannotStart(path + ": " + std::strerror(error));
    }
    socket_ = ends[0];
    const int flags = ::fcntl(socket_, F_GETFL);
    if (flags < 0 || ::fcntl(socket_, F_SETFL, flags | O_NONBLOCK) != 0) {
        const int error = errno;
        killAndReap();
        throw cannotStart(std::strerror(error));
    }
    const Wait starting{startup};
    auto deadline = Clock::now() + startup;
    bool noticed = false;
    if (receive(deadline, starting, noticed).kind != static_cast<std::uint8_t>(messages::Reply::READY)) {
        die("a malformed reply");
    }
}

HelperProcess::~HelperProcess() {
    killAndReap();
}

void HelperProcess::killAndReap() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
        }
        reaped_ = true;
    }
}

void HelperProcess::die(const std::string& reason, api::FailureKind kind) {
    killAndReap();
    failure_ = api::AudioDecodeException(stoppedWorking(reason), kind);
    throw *failure_;
}

void HelperProcess::checkInvariants() const {
    assert(failure_.has_value() == (socket_ < 0));
    assert(!failure_ || pid_ <= 0 || reaped_);
}

void HelperProcess::refuse(const std::string& reason) {
    die(reason);
}

std::string HelperProcess::reasonOfEnd() {
    // The socket closed: the helper is ending (or has closed it on its own). It gets a moment to end by itself,
    // so that its signal or exit status can be told; then it is killed.
    const auto until = Clock::now() + EXIT_GRACE;
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got == pid_) {
            reaped_ = true;
            return describeStatus(status);
        }
        if (got == -1 && errno != EINTR) {
            reaped_ = true;
            return "it ended";
        }
        if (Clock::now() >= until) {
            return "it closed its connection";
        }
        std::this_thread::sleep_for(REAP_SLICE);
    }
}

void HelperProcess::awaitReady(short events, Clock::time_point& deadline, const Wait& wait, bool& noticed) {
    if (wait.spin.count() > 0) {
        const auto until = std::min(deadline, Clock::now() + wait.spin);
        do {
            pollfd entry{socket_, events, 0};
            if (::poll(&entry, 1, 0) > 0) {
                return;
            }
        } while (Clock::now() < until);
    }
    for (;;) {
        const auto now = Clock::now();
        if (!noticed && wait.onNewerCommand != Wait::OnNewerCommand::KEEP_WAITING && newerCommandWaiting_ &&
            newerCommandWaiting_()) {
            noticed = true;
            if (wait.onNewerCommand == Wait::OnNewerCommand::CANCEL) {
                // Best effort: a helper that cannot take five bytes now is not seeking any more anyway.
                std::vector<std::uint8_t> cancel =
                    messages::Writer(static_cast<std::uint8_t>(messages::Request::CANCEL)).frame();
                (void)::send(socket_, cancel.data(), cancel.size(), MSG_NOSIGNAL);
                deadline = now + wait.afterNewerCommand;
            } else {
                deadline = std::min(deadline, now + wait.afterNewerCommand);
            }
        }
        if (now >= deadline) {
            die("no answer within " + std::to_string(wait.bound.count()) + " ms", api::FailureKind::PLAYER_NO_ANSWER);
        }
        auto slice = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + 1ms;
        if (!noticed && wait.onNewerCommand != Wait::OnNewerCommand::KEEP_WAITING && newerCommandWaiting_) {
            slice = std::min<std::chrono::milliseconds>(slice, POLL_SLICE);
        }
        pollfd entry{socket_, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(slice.count()));
        if (ready > 0) {
            return;
        }
        if (ready < 0 && errno != EINTR) {
            die(std::string("the connection failed: ") + std::strerror(errno));
        }
    }
}

bool HelperProcess::sendAll(const std::vector<std::uint8_t>& frame, Clock::time_point& deadline, const Wait& wait,
                            bool& noticed, bool dieWhenGone) {
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(socket_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            awaitReady(POLLOUT, deadline, wait, noticed);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (dieWhenGone) {
            die(reasonOfEnd());
        } else {
            return false;
        }
    }
    return true;
}

void HelperProcess::receiveExactly(std::uint8_t* into, std::size_t count, Clock::time_point& deadline, const Wait& wait,
                                   bool& noticed) {
    // What arrives is read in large pieces, so that chunks rendered ahead and waiting in the socket cost one read
    // for several; a payload larger than the inbox is read straight into place.
    std::size_t got = 0;
    while (got < count) {
        if (inboxBegin_ < inboxEnd_) {
            const std::size_t n = std::min(count - got, inboxEnd_ - inboxBegin_);
            std::memcpy(into + got, inbox_.data() + inboxBegin_, n);
            inboxBegin_ += n;
            got += n;
            continue;
        }
        const bool direct = count - got >= INBOX_BYTES;
        if (!direct && inbox_.empty()) {
            inbox_.resize(INBOX_BYTES);
        }
        const ssize_t n =
            direct ? ::recv(socket_, into + got, count - got, 0) : ::recv(socket_, inbox_.data(), inbox_.size(), 0);
        if (n > 0) {
            if (direct) {
                got += static_cast<std::size_t>(n);
            } else {
                inboxBegin_ = 0;
                inboxEnd_ = static_cast<std::size_t>(n);
            }
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            awaitReady(POLLIN, deadline, wait, noticed);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            die(reasonOfEnd());
        }
    }
}

HelperProcess::Reply HelperProcess::exchange(const std::vector<std::uint8_t>& frames, const Wait& wait) {
    checkInvariants();
    if (failure_) {
        throw *failure_;
    }
    auto deadline = Clock::now() + wait.bound;
    bool noticed = false;
    // A stop request may only follow a whole frame, so while sending a seek waits as any call does.
    Wait sending = wait;
    if (sending.onNewerCommand == Wait::OnNewerCommand::CANCEL) {
        sending.onNewerCommand = Wait::OnNewerCommand::KEEP_WAITING;
    }
    sendAll(frames, deadline, sending, noticed);
    for (;;) {
        Reply reply = receive(deadline, wait, noticed);
        if (reply.kind != static_cast<std::uint8_t>(messages::Reply::WAKE)) {
            return reply;
        }
    }
}

void HelperProcess::post(const std::vector<std::uint8_t>& frames, const Wait& wait) {
    checkInvariants();
    if (failure_) {
        return;
    }
    auto deadline = Clock::now() + wait.bound;
    bool noticed = false;
    // A helper gone here is not failed yet: what it sent before still counts, and reading past it tells why.
    (void)sendAll(frames, deadline, wait, noticed, false);
}

void HelperProcess::next(Reply& into, const Wait& wait) {
    checkInvariants();
    if (failure_) {
        throw *failure_;
    }
    auto deadline = Clock::now() + wait.bound;
    bool noticed = false;
    receive(into, deadline, wait, noticed);
}

HelperProcess::Reply HelperProcess::receive(Clock::time_point& deadline, const Wait& wait, bool& noticed) {
    Reply reply;
    receive(reply, deadline, wait, noticed);
    return reply;
}

void HelperProcess::receive(Reply& into, Clock::time_point& deadline, const Wait& wait, bool& noticed) {
    std::uint8_t header[messages::HEADER_BYTES];
    receiveExactly(header, sizeof header, deadline, wait, noticed);
    try {
        const messages::Header announced = messages::readHeader(
            std::span<const std::uint8_t, messages::HEADER_BYTES>(header), messages::MAX_REPLY_BYTES);
        into.kind = announced.kind;
        into.payload.resize(announced.payloadBytes);
    } catch (const messages::MalformedMessage&) {
        die("a malformed reply");
    }
    receiveExactly(into.payload.data(), into.payload.size(), deadline, wait, noticed);
}

HelperProcess::Reply HelperProcess::request(const std::vector<std::uint8_t>& frames, const Wait& wait,
                                            messages::Reply expected) {
    return expect(exchange(frames, wait), expected);
}

HelperProcess::Reply HelperProcess::expect(Reply reply, messages::Reply expected) {
    if (reply.kind == static_cast<std::uint8_t>(messages::Reply::FAILURE)) {
        const auto [type, code, sentence] = readReply(reply, [](messages::Reader& in) {
            const std::uint8_t failure = in.u8();
            const std::uint8_t kind = in.u8();
            return std::tuple{failure, kind, in.text()};
        });
        if (type == static_cast<std::uint8_t>(messages::Failure::INVALID_ARGUMENT)) {
            throw std::invalid_argument(sentence);
        }
        const std::optional<api::FailureKind> kind = api::failureKindOf(code);
        if (type != static_cast<std::uint8_t>(messages::Failure::DECODE) || !kind) {
            refuse("a malformed reply");
        }
        throw api::AudioDecodeException(sentence, *kind);
    }
    if (reply.kind != static_cast<std::uint8_t>(expected)) {
        refuse("a malformed reply");
    }
    return reply;
}

std::filesystem::path helperBesideProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : self.parent_path()) / "orveltide-decoder";
}

}  // namespace orv::playback::isolated
