/*
 * Reads requests off the socket itself and hands them to cpp-httplib once they are whole. A
 * connection first passes a limit per client address; serveConnection() then gathers bytes until
 * frame() finds a complete request, and process_request() parses it from memory through
 * ReadRequestStream. A slow sender is thus held to a deadline for the request, not for each read.
 * Call bind() before run(); stop() also ends the connection loops, which watch is_running().
 */
#include "collector/HttpListener.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace tc::collector {
namespace {

using Clock = std::chrono::steady_clock;

// Bounds what is buffered while the blank line that ends the head has not come.
constexpr std::size_t kMaxHeadBytes = 16 * 1024;
/// An idle kept-alive connection is closed after this long without a byte of a next request.
constexpr std::chrono::milliseconds kIdleTimeout{2000};

// The text is also the key of the per-address limit, so the sockets whose address cannot be read
// share the one entry "?".
std::string peerAddress(int sock) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "?";
  char text[INET6_ADDRSTRLEN] = {};
  const void* where = addr.ss_family == AF_INET6
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&addr)->sin_addr);
  return ::inet_ntop(addr.ss_family, where, text, sizeof text) ? text : "?";
}

/// A request already read whole: reads come from it, writes go to the socket.
class ReadRequestStream : public httplib::Stream {
 public:
  // Keeps a view, not a copy: the buffer behind it must stay unchanged while the stream is in use.
  ReadRequestStream(int sock, std::string_view request) : sock_(sock), request_(request) {}
  // Reading cannot block, as the bytes are in memory; past the end read() returns 0, the end of
  // the stream.
  bool is_readable() const override { return true; }
  bool is_writable() const override {
    pollfd p{sock_, POLLOUT, 0};
    return ::poll(&p, 1, 10000) > 0 && (p.revents & POLLOUT);
  }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, request_.size());
    std::memcpy(ptr, request_.data(), n);
    request_.remove_prefix(n);
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    size_t done = 0;
    // send() may take just a part, so the loop goes on until all is out. MSG_NOSIGNAL makes a
    // closed peer an error here instead of a SIGPIPE that would end the process.
    while (done < size) {
      if (!is_writable()) return -1;
      const ssize_t n = ::send(sock_, ptr + done, size - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peerAddress(sock_);
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip.clear();
    port = 0;
  }
  socket_t socket() const override { return sock_; }

 private:
  int sock_;
  std::string_view request_;
};

// Answers requests that httplib does not get to see. The reason goes into the JSON unescaped, so
// pass plain text without quotes or backslashes.
void answer(int sock, int status, const char* reason) {
  const std::string text = std::string("{\"error\":\"") + reason + "\"}";
  const std::string head =
      "HTTP/1.1 " + std::to_string(status) + " " +
      (status == 408   ? "Request Timeout"
       : status == 411 ? "Length Required"
                       : "Bad Request") +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) +
      "\r\nConnection: close\r\n\r\n" + text;
  // The result is ignored because the caller closes the connection in either case.
  [[maybe_unused]] const ssize_t n = ::send(sock, head.data(), head.size(), MSG_NOSIGNAL);
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: tolower() is undefined for negative values, which a byte
  // above 127 may have as a char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

enum class Framing { Incomplete, Complete, Bad, NoLength, TooLarge };

/// Whether `buf` starts with a whole request; its length in `length`. `why` names a Bad framing.
Framing frame(const std::string& buf, std::size_t maxBody, std::size_t& length, const char*& why) {
  const std::size_t end = buf.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (buf.size() > kMaxHeadBytes) return why = "request head too large", Framing::Bad;
    return Framing::Incomplete;
  }
  if (end > kMaxHeadBytes) return why = "request head too large", Framing::Bad;
  std::optional<std::string> declared;
  // Skips the request line. Without headers the first line break is the one at end, so at is
  // already past it and the loop does not run.
  std::size_t at = buf.find("\r\n") + 2;
  while (at < end) {
    const std::size_t eol = buf.find("\r\n", at);
    const std::string_view line(buf.data() + at, eol - at);
    at = eol + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = lower(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Framing relies on Content-Length alone, so a request with any transfer coding is refused
    // instead of having its end guessed.
    if (name == "transfer-encoding") return why = "a body needs a Content-Length", Framing::NoLength;
    if (name == "content-length") {
      if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos)
        return why = "Content-Length is not a number", Framing::Bad;
      // Repeated equal values pass. The comparison is of text, so 5 and 05 count as differing.
      if (declared && *declared != value) return why = "two differing Content-Length headers", Framing::Bad;
      declared = std::string(value);
    }
  }
  std::size_t body = 0;
  if (declared) {
    // The digit count is tested first, which keeps stoull() from overflowing and throwing on a
    // very long number.
    if (declared->size() > 12 || std::stoull(*declared) > maxBody) return Framing::TooLarge;
    body = static_cast<std::size_t>(std::stoull(*declared));
  }
  // With end at 120 and a body of 30 the request is 154 bytes. Anything beyond that in the buffer
  // belongs to the next request.
  length = end + 4 + body;
  return buf.size() >= length ? Framing::Complete : Framing::Incomplete;
}

}  // namespace

bool HttpListener::BoundedServer::process_and_close_socket(socket_t sock) {
  const std::string address = peerAddress(sock);
  bool admitted = false;
  {
    // The lock covers just the counting, not the serving, so connections do not wait for one
    // another.
    std::lock_guard lk(m_);
    int& held = perAddress_[address];
    if (held < maxPerAddress) {
      ++held;
      admitted = true;
    }
  }
  if (admitted) {
    serveConnection(sock);
    std::lock_guard lk(m_);
    // Dropping the entry at zero keeps the map to addresses with a connection open, rather than
    // growing with each new client.
    if (--perAddress_[address] == 0) perAddress_.erase(address);
  } else {
    ++refusedConnections;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

void HttpListener::BoundedServer::serveConnection(socket_t sock) {
  std::string buf;
  char chunk[16 * 1024];
  bool first = true;
  while (is_running()) {
    // The clock of a request starts with its first byte (or the connection, for the first one).
    Clock::time_point deadline = Clock::now() + (first ? requestTimeout : kIdleTimeout);
    bool started = first || !buf.empty();
    std::size_t length = 0;
    const char* why = "";
    // Looks before reading, since the bytes left from the previous round may already hold a whole
    // request.
    Framing f = frame(buf, maxBodyBytes, length, why);
    while (f == Framing::Incomplete) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        // A request that stalls halfway gets a 408; a connection without any byte pending is
        // closed silently.
        if (started && !buf.empty()) answer(sock, 408, "the request did not arrive in time");
        return;
      }
      pollfd p{sock, POLLIN, 0};
      // The wait is cut into slices of at most 200 ms, so that a stop is noticed soon even when
      // the client sends nothing.
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 200)));
      if (!is_running()) return;
      if (ready <= 0) continue;
      const ssize_t n = ::recv(sock, chunk, sizeof chunk, 0);
      if (n <= 0) return;  // the client went away
      // The first byte ends the idle wait and starts the request's own time limit.
      if (!started) {
        started = true;
        deadline = Clock::now() + requestTimeout;
      }
      buf.append(chunk, static_cast<std::size_t>(n));
      f = frame(buf, maxBodyBytes, length, why);
    }
    if (f == Framing::Bad) return answer(sock, 400, why);
    if (f == Framing::NoLength) return answer(sock, 411, why);
    if (f == Framing::TooLarge) {
      // Refused before the body is read; the routes' own check words the answer.
      length = buf.find("\r\n\r\n") + 4;
    }
    first = false;
    // The view points into buf, so buf may be changed again only after process_request() has
    // returned.
    ReadRequestStream stream(sock, std::string_view(buf.data(), length));
    bool closed = false;
    // The body of an oversized request was not taken in, so the next request's start is unknown
    // and the connection has to end after the answer.
    const bool last = f == Framing::TooLarge;
    if (!process_request(stream, last, closed, nullptr) || closed || last) return;
    buf.erase(0, length);
  }
}

HttpListener::HttpListener(std::size_t threads, std::size_t maxBodyBytes) {
  // A connection keeps its thread until it closes, so this number also bounds how many are served
  // at once.
  http_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // A body that is not taken is not read; for one without a declared length, reading stops here.
  http_.set_payload_max_length(maxBodyBytes);
  http_.maxBodyBytes = maxBodyBytes;
  http_.set_tcp_nodelay(true);
  http_.set_read_timeout(10, 0);
  http_.set_write_timeout(10, 0);
}

// Answers a bad length before the body is read, in the wording of the caller's refuse function. An
// empty path covers every POST. Requests that serveConnection() found too large arrive here with
// their head alone.
void HttpListener::refuseBadDeclaredLengths(Refuser refuse, std::string path) {
  const std::size_t limit = http_.maxBodyBytes;
  http_.set_pre_routing_handler([refuse = std::move(refuse), path = std::move(path), limit](
                                    const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST" || (!path.empty() && req.path != path) || !req.has_header("Content-Length"))
      return httplib::Server::HandlerResponse::Unhandled;
    const std::string declared = req.get_header_value("Content-Length");
    if (declared.find_first_not_of("0123456789") != std::string::npos) {
      refuse(res, 400, "Content-Length is not a number");
      // The body is still unread, so the connection cannot be used for another request.
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Thirteen digits and more are over any limit, and would not fit the conversion.
    if (declared.size() > 12 || (!declared.empty() && std::stoull(declared) > limit)) {
      refuse(res, 413, "declared body of " + declared.substr(0, 20) + " bytes is over the limit");
      res.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

// Port 0 lets the system choose a free port; the return value is the port in use, and failure
// throws.
int HttpListener::bind(const std::string& host, int port) {
  const int bound = port == 0 ? http_.bind_to_any_port(host) : (http_.bind_to_port(host, port) ? port : -1);
  if (bound < 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  return bound;
}

// Blocks until stop() is called from another thread, and needs a successful bind() first.
void HttpListener::run() {
  http_.listen_after_bind();
}

void HttpListener::stop() {
  http_.stop();
}

}  // namespace tc::collector
