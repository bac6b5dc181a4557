#include "collector/HttpListener.h"

#include <stdexcept>

namespace tc::collector {

HttpListener::HttpListener(std::size_t threads, std::size_t maxBodyBytes) {
  http_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // A body that is not taken is not read; for one without a declared length, reading stops here.
  http_.set_payload_max_length(maxBodyBytes);
  http_.set_tcp_nodelay(true);
  http_.set_read_timeout(10, 0);
  http_.set_write_timeout(10, 0);
}

int HttpListener::bind(const std::string& host, int port) {
  const int bound = port == 0 ? http_.bind_to_any_port(host) : (http_.bind_to_port(host, port) ? port : -1);
  if (bound < 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  return bound;
}

void HttpListener::run() {
  http_.listen_after_bind();
}

void HttpListener::stop() {
  http_.stop();
}

}  // namespace tc::collector
