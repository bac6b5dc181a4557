#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace tc::collector {

/// One HTTP listener as both of the collector's servers set it up: a pool of `threads`, bodies
/// read up to `maxBodyBytes`, no Nagle (an answer is headers and a body written apart, and each
/// would wait for the client's delayed ACK), and 10 s read and write timeouts so a stalled client
/// gives its thread back. Routes are added on http_ by the server built on it, whose destructor
/// calls stop() before its own members go.
class HttpListener {
 public:
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  /// Binds `host`:`port` (0: a free port); returns the port. Throws std::runtime_error.
  int bind(const std::string& host, int port);
  /// Serves until stop(); call after bind().
  void run();
  void stop();

 protected:
  HttpListener(std::size_t threads, std::size_t maxBodyBytes);
  ~HttpListener() = default;

  httplib::Server http_;
};

}  // namespace tc::collector
