#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tc::sdk::test {

/// A small HTTP/1.1 server on 127.0.0.1 for tests: one thread per connection, one request per
/// connection (answers close it). The handler runs on the connection's thread and may block.
class MiniHttpServer {
 public:
  struct Request {
    std::string method, path;
    std::map<std::string, std::string> headers;  ///< names in lower case
    std::string body;
    std::string header(const std::string& lowerName) const {
      auto it = headers.find(lowerName);
      return it == headers.end() ? std::string() : it->second;
    }
  };
  struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
  };
  using Handler = std::function<Response(const Request&)>;

  /// Listens on `port`, or on a free port when 0. Throws std::runtime_error when it cannot.
  MiniHttpServer(Handler handler, int port = 0);
  /// Stops accepting and waits for every connection's handler to return.
  ~MiniHttpServer();
  MiniHttpServer(const MiniHttpServer&) = delete;
  MiniHttpServer& operator=(const MiniHttpServer&) = delete;

  int port() const { return port_; }

 private:
  void acceptLoop();
  void serve(int fd);

  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace tc::sdk::test
