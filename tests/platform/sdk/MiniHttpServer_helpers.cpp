/*
 * Runs a small HTTP/1.1 server on the loopback interface, with one accepting thread and a further
 * thread per connection. acceptLoop hands each accepted descriptor to serve, which reads one
 * request, calls the handler, sends its response and closes the socket. The handler runs on
 * connection threads, so several requests can be inside it at once. stop_ ends the accepting
 * thread, and m_ guards the list of connection threads that the destructor joins.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

#include "tests/platform/sdk/MiniHttpServer.h"

namespace tc::sdk::test {
namespace {

// Checked before each read while the end of the headers is sought, so the buffer can pass it by
// just under one 8192-byte read.
constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;

std::string lower(std::string s) {
  // The cast matters: std::tolower is undefined for a negative char, which bytes above 0x7F can
  // be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

void sendAll(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    // One call may take just part of the data, hence the offset. MSG_NOSIGNAL turns a write to a
    // closed peer into an error instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;  // the client went away
    off += static_cast<std::size_t>(n);
  }
}

}  // namespace

MiniHttpServer::MiniHttpServer(Handler handler, int port) : handler_(std::move(handler)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  const int on = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  // With port 0 the system picks a free port, so the real number has to be read back.
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

MiniHttpServer::~MiniHttpServer() {
  // The accepting thread goes first: once it is joined nothing adds to connections_, so the list
  // taken below is complete.
  stop_ = true;
  acceptor_.join();
  ::close(listenFd_);
  std::vector<std::thread> connections;
  {
    std::lock_guard lk(m_);
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
}

void MiniHttpServer::acceptLoop() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 20 ms timeout bounds how long a set stop_ goes unnoticed when no client connects.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lk(m_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void MiniHttpServer::serve(int fd) {
  // A receive that gets nothing for 10 seconds fails, so a silent client cannot block the
  // destructor's join for ever.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string data;
  char buf[8192];
  std::size_t headerEnd = std::string::npos;
  // Searching the whole buffer again finds a blank line split across two reads.
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos && data.size() < kMaxRequestBytes) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  if (headerEnd == std::string::npos) {
    ::close(fd);
    return;
  }
  Request req;
  std::size_t lineStart = 0;
  bool first = true;
  while (lineStart < headerEnd) {
    // This search succeeds for the last header too, because the terminator at headerEnd itself
    // starts with a line break.
    std::size_t lineEnd = data.find("\r\n", lineStart);
    const std::string line = data.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 2;
    if (first) {
      first = false;
      // For "POST /collect HTTP/1.1" the spaces are at 4 and 13, so the path is the 8 characters
      // from 5.
      const auto sp1 = line.find(' ');
      const auto sp2 = line.find(' ', sp1 + 1);
      req.method = line.substr(0, sp1);
      req.path = line.substr(sp1 + 1, sp2 - sp1 - 1);
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
      // Lower-case names make the later lookup ignore case; a repeated header keeps its last
      // value.
      req.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
    }
  }
  const std::size_t length =
      req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
  // The reads above may already have taken part of the body, so it starts with what follows the
  // blank line.
  req.body = data.substr(headerEnd + 4);
  while (req.body.size() < length) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    req.body.append(buf, static_cast<std::size_t>(n));
  }
  const Response res = handler_(req);
  std::string out = "HTTP/1.1 " + std::to_string(res.status) +
                    " Test\r\nConnection: close\r\nContent-Length: " + std::to_string(res.body.size()) +
                    "\r\n";
  for (const auto& [name, value] : res.headers) out += name + ": " + value + "\r\n";
  out += "\r\n" + res.body;
  sendAll(fd, out);
  ::close(fd);
}

}  // namespace tc::sdk::test
