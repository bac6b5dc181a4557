#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tc::test {

/// A deliberately small HTTP/1.1 server on 127.0.0.1 (random port) for client tests. It
/// writes whatever bytes a handler sends, so tests can serve lying headers, endless bodies
/// and stalls that a well-behaved server library would refuse to produce. One connection at
/// a time, one request per connection.
class LoopbackServer {
 public:
  class Connection {
   public:
    explicit Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    /// False once the client has gone away or the server is stopping.
    bool send(std::string_view bytes);
    /// Returns when the client closes the connection, the server stops, or after at most `max`.
    void waitForClose(std::chrono::milliseconds max);

   private:
    int fd_;
    const std::atomic<bool>& stopping_;
  };
  using Handler = std::function<void(Connection&)>;

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  /// Unknown paths get a 404.
  void route(const std::string& path, Handler handler);
  /// Serves `body` with the given status and a truthful Content-Length.
  void serve(const std::string& path, int status, std::string body, std::string contentType = "text/plain");

  int port() const { return port_; }
  /// Connections accepted so far.
  int connections() const { return connections_; }
  std::string url(std::string_view path) const;
  /// Closes the listening socket; later connections are refused.
  void stop();

  static std::string response(int status, std::string_view body, std::string_view contentType = "text/plain");

 private:
  void run();
  void handle(int fd);
  /// Reads and drops what arrives on `fd` until the client closes it, for at most `max`.
  void drain(int fd, std::chrono::milliseconds max);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::mutex routesMutex_;  // the kernel orders route() before the request, but tools cannot see that
  std::map<std::string, Handler> routes_;
  std::thread thread_;
};

}  // namespace tc::test
