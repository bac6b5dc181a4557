#include "support/HttpTestServer.h"

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace tc::test {
namespace {

// Enough threads that every request a test holds open can wait at once.
constexpr size_t kThreads = 32;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

HttpTestServer::HttpTestServer(Handler handler, int port)
    : handler_(std::move(handler)), server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  server_->set_keep_alive_max_count(1);
  server_->set_read_timeout(10, 0);
  auto serve = [this](const httplib::Request& in, httplib::Response& out) {
    Request req;
    req.method = in.method;
    req.path = in.target.empty() ? in.path : in.target;
    for (const auto& [name, value] : in.headers) req.headers[lower(name)] = value;
    req.body = in.body;
    const Response res = handler_(req);
    out.status = res.status;
    for (const auto& [name, value] : res.headers) out.set_header(name, value);
    if (!res.beforeBody) {
      out.body = res.body;
      return;
    }
    std::string type = "application/octet-stream";
    if (out.has_header("Content-Type")) type = out.get_header_value("Content-Type");
    out.headers.erase("Content-Type");  // the provider's own type stands in its place
    out.set_content_provider(
        res.body.size(), type,
        [body = res.body, before = res.beforeBody](size_t offset, size_t length, httplib::DataSink& sink) {
          if (offset == 0) before();
          return sink.write(body.data() + offset, length);
        });
  };
  server_->Get(".*", serve);
  server_->Post(".*", serve);
  server_->Put(".*", serve);
  server_->Delete(".*", serve);
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                    : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only ends a loop that is already running: a server destroyed at once must not be
  // left listening, so return only once it runs.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpTestServer::~HttpTestServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string HttpTestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace tc::test
