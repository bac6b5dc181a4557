#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests, on cpp-httplib: one request per connection (answers
// close it). The handler runs on a server thread and may block; many requests can wait at once.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace tc::test {

class HttpTestServer {
 public:
  struct Request {
    std::string method;
    std::string path;                            ///< as requested, query included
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
    /// When set, runs on the server thread once the status line and headers have gone out and
    /// before the body does: a test holds an answer half-sent by blocking here.
    std::function<void()> beforeBody;
  };
  using Handler = std::function<Response(const Request&)>;

  /// Listens on `port`, or on a free port when 0. Throws std::runtime_error when it cannot.
  explicit HttpTestServer(Handler handler, int port = 0);
  /// Stops accepting and waits for every running handler to return.
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "") const;

 private:
  Handler handler_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tc::test
