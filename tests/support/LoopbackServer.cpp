/*
 * Serves raw bytes over plain sockets from a single thread. The constructor binds and starts that
 * thread, which accepts a connection, reads the request head, looks up a handler by path and lets
 * it write the answer itself. Handlers run on this thread, so one that blocks holds up later
 * connections. Every wait is a short poll followed by a look at the shared stopping_ flag, which
 * lets stop() and the destructor join the thread without closing sockets under it.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tc::test {

namespace {
// Upper bound on one poll, and so roughly how long an idle wait takes to notice stopping_.
constexpr int kPollMs = 20;
}

// Loops because the kernel may take just part of the data: if it accepts 600 of 1000 bytes, the
// remaining 400 go in the next round. A client that stops reading keeps this waiting until the
// server stops.
bool LoopbackServer::Connection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stopping_) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    if (p.revents & (POLLERR | POLLHUP)) return false;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void LoopbackServer::Connection::waitForClose(std::chrono::milliseconds max) {
  const auto deadline = std::chrono::steady_clock::now() + max;
  char sink[256];
  while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    // Received data is discarded; zero means the client closed its side.
    if (::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) <= 0) return;
  }
}

void LoopbackServer::drain(int fd, std::chrono::milliseconds max) {
  const auto deadline = std::chrono::steady_clock::now() + max;
  char sink[4096];
  while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) <= 0) return;
  }
}

LoopbackServer::LoopbackServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back into `addr`.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("loopback server: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
}

// Also runs after stop(): the thread is then no longer joinable and listenFd_ is -1, so nothing is
// closed twice.
LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
}

void LoopbackServer::stop() {
  stopping_ = true;
  // Join before closing, as run() polls and accepts on listenFd_ until it returns.
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

std::string LoopbackServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string LoopbackServer::response(int status, std::string_view body, std::string_view contentType) {
  std::string r = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + std::string(contentType) +
                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  r += body;
  return r;
}

void LoopbackServer::route(const std::string& path, Handler handler) {
  std::lock_guard lock(routesMutex_);
  routes_[path] = std::move(handler);
}

void LoopbackServer::serve(const std::string& path, int status, std::string body, std::string contentType) {
  route(path, [status, body = std::move(body), contentType = std::move(contentType)](Connection& c) {
    c.send(response(status, body, contentType));
  });
}

void LoopbackServer::run() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted before handling, so a handler already sees its own connection included.
    ++connections_;
    handle(fd);
    ::shutdown(fd, SHUT_WR);
    // What the client still sends (a body the handler answered without reading) is read and
    // dropped before closing: closing on unread bytes resets the connection, and the client may
    // then lose the answer it was sent.
    drain(fd, std::chrono::milliseconds(300));
    ::close(fd);
  }
}

void LoopbackServer::handle(int fd) {
  std::string head;
  char buf[1024];
  // The size is checked before each read, so `head` can reach 16383 + 1024 = 17407 bytes. Part of
  // a body may arrive in it too.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 && !stopping_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, static_cast<size_t>(n));
  }
  // "GET /path HTTP/1.1": the route is matched on the path without its query.
  const size_t start = head.find(' ');
  // A missing first space carries npos into `end`, so one check covers both malformed cases.
  const size_t end = start == std::string::npos ? start : head.find(' ', start + 1);
  if (end == std::string::npos) return;
  std::string path = head.substr(start + 1, end - start - 1);
  // "/a?x=1" becomes "/a"; without a '?', find gives npos and the whole path stays.
  path = path.substr(0, path.find('?'));
  Connection connection(fd, stopping_);
  Handler handler;
  {
    // The handler is copied out and called after the lock is released, so it may call route()
    // itself, and replacing the route does not disturb a running call.
    std::lock_guard lock(routesMutex_);
    if (auto it = routes_.find(path); it != routes_.end()) handler = it->second;
  }
  if (handler) {
    handler(connection);
  } else {
    connection.send(response(404, "no such path"));
  }
}

}  // namespace tc::test
