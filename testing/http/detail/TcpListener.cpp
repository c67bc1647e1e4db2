#include "testing/http/detail/TcpListener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace orv::testing::http::detail {

TcpListener::TcpListener(OnConnection onConnection) : onConnection_(std::move(onConnection)) {
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0)
        throw std::runtime_error("Could not make the listener's wake-up");
    // Not blocking, so that a connection the client dropped before its accept leaves the loop waiting in poll.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        ::close(wake_);
        throw std::runtime_error("Could not open a listening socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        ::close(wake_);
        throw std::runtime_error("Could not listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

TcpListener::~TcpListener() {
    {
        // A handler reading from its connection is woken by the connection's end; the loop by the wake-up.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        if (connection_ >= 0)
            ::shutdown(connection_, SHUT_RDWR);
    }
    const std::uint64_t one = 1;
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(listener_);
    ::close(wake_);
}

void TcpListener::run() {
    for (;;) {
        pollfd waiting[] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waiting[1].revents != 0)
            return;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(socket);
                return;
            }
            connection_ = socket;
        }
        ++connections_;
        onConnection_(socket, stopping_);
        {
            const std::lock_guard lock(mutex_);
            connection_ = -1;
        }
        ::close(socket);
    }
}

}  // namespace orv::testing::http::detail
