#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace orv::testing::http::detail {

// A TCP listener on 127.0.0.1 at a free port that hands each connection, one after the other, to `onConnection`
// on its own thread and closes it afterwards. `stopping` tells a handler that waits to give up; on destruction the
// connection being handled is shut down, so that a handler reading from it returns.
// Thread affinity: made and destroyed on one thread; port() and connections() from any.
class TcpListener {
  public:
    using OnConnection = std::function<void(int socket, const std::atomic<bool>& stopping)>;

    explicit TcpListener(OnConnection onConnection);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    int port() const { return port_; }
    // Connections accepted so far.
    int connections() const { return connections_.load(); }

  private:
    void run();

    OnConnection onConnection_;
    int listener_ = -1;
    int wake_ = -1;  // an eventfd written once on destruction
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::mutex mutex_;  // guards connection_, and stopping_ becoming true
    int connection_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace orv::testing::http::detail
