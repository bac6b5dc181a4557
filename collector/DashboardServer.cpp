#include "collector/DashboardServer.h"

namespace tc::collector {

DashboardServer::DashboardServer(EventStore& store, std::string token, std::string chartLibrary)
    : dashboard_(store, std::move(token), std::move(chartLibrary)) {
  // A few readers at once; the page's four requests run side by side.
  http_.new_task_queue = [] { return new httplib::ThreadPool(4); };
  http_.set_payload_max_length(64 * 1024);
  http_.set_tcp_nodelay(true);
  http_.set_read_timeout(10, 0);
  http_.set_write_timeout(10, 0);
  dashboard_.mount(http_);
}

DashboardServer::~DashboardServer() {
  stop();
}

int DashboardServer::bind(const std::string& host, int port) {
  const int bound = port == 0 ? http_.bind_to_any_port(host) : (http_.bind_to_port(host, port) ? port : -1);
  if (bound < 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  return bound;
}

void DashboardServer::run() {
  http_.listen_after_bind();
}

void DashboardServer::stop() {
  http_.stop();
}

}  // namespace tc::collector
