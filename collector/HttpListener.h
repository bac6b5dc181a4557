#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace tc::collector {

/// One HTTP listener as both of the collector's servers set it up: a pool of `threads`, bodies
/// read up to `maxBodyBytes`, no Nagle (an answer is headers and a body written apart, and each
/// would wait for the client's delayed ACK), and 10 s write timeouts. Slow clients cannot hold the
/// pool: a request's whole header and body must arrive within requestTimeout (else 408 and the
/// connection closes), an idle kept-alive connection is closed after 2 s, and an address holding
/// maxPerAddress connections has further ones closed at once. A request is read whole before it
/// is handled: two differing Content-Length headers or a head over 16 KiB are answered 400, a
/// Transfer-Encoding (a body of no declared length) 411, and the connection closed; pipelined requests are
/// answered in order. Routes are added on http_ by the server built on it, whose destructor calls stop()
/// before its own members go.
class HttpListener {
 public:
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  /// Binds `host`:`port` (0: a free port); returns the port. Throws std::runtime_error.
  int bind(const std::string& host, int port);
  /// Serves until stop(); call after bind().
  void run();
  void stop();

  /// Before run().
  void setRequestTimeout(std::chrono::milliseconds timeout) { http_.requestTimeout = timeout; }
  void setMaxPerAddress(int connections) { http_.maxPerAddress = connections; }
  /// Connections closed at once as their address held too many, since start.
  std::uint64_t refusedConnections() const { return http_.refusedConnections; }

 protected:
  HttpListener(std::size_t threads, std::size_t maxBodyBytes);
  ~HttpListener() = default;

  /// How the server built on it answers a refusal: the status, the reason, in its own words and
  /// counts.
  using Refuser = std::function<void(httplib::Response&, int status, const std::string& why)>;
  /// Looks at the declared Content-Length of every POST (only those to `path`, when given) before
  /// its body is read: one that is not a number is answered 400, one over maxBodyBytes 413, both
  /// through `refuse` and with the connection closed. Call once, before run().
  void refuseBadDeclaredLengths(Refuser refuse, std::string path = {});

  class BoundedServer : public httplib::Server {
   public:
    std::chrono::milliseconds requestTimeout{10000};
    int maxPerAddress = 8;
    std::size_t maxBodyBytes = 0;
    std::atomic<std::uint64_t> refusedConnections{0};

   private:
    bool process_and_close_socket(socket_t sock) override;
    void serveConnection(socket_t sock);
    std::mutex m_;
    std::map<std::string, int> perAddress_;
  };

  BoundedServer http_;
};

}  // namespace tc::collector
