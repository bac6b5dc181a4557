// The collector's listener against clients a library would never be: raw bytes on a socket.
// Slow and idle connections from one address cannot starve uploads from another; framing that
// a proxy could read otherwise is refused; pipelined requests are all answered.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "collector/SqliteEventStore.h"
#include "tests/collector/CollectorTestSupport.h"

namespace tc::collector::test {
namespace {

using namespace std::chrono_literals;
namespace wire = sdk::wire;

/// A TCP connection to 127.0.0.1:port from the loopback address `from` (127.0.0.x).
class RawClient {
 public:
  // Binds the socket to `from` before connecting, so the server sees that address as the peer and
  // one machine can play several clients. The local port stays 0, which lets the kernel pick a
  // free one.
  RawClient(int port, const char* from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // Makes one ::send call and returns true only if the kernel took the whole string. MSG_NOSIGNAL
  // turns a write to a closed connection into a false return; without it SIGPIPE would end the
  // test process.
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  /// Everything the server sends until it closes, or until `max` passes.
  std::string readAll(std::chrono::milliseconds max, std::size_t enough = SIZE_MAX) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + max;
    char buf[8192];
    while (std::chrono::steady_clock::now() < until && out.size() < enough) {
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 50 ms at a time, so the deadline in the loop condition is checked often even
      // when the server stays silent.
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // Zero is an orderly close and a negative value an error such as a reset. Both end the
      // reading and set closed_, and what arrived before is still returned.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      // A chunk is appended whole, so the result can be longer than `enough`.
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

// The signature covers the body alone, so `extraHeaders` can change the framing and leave the
// signature valid. Each extra header must bring its own CRLF; they go before the true
// Content-Length.
std::string signedRequest(const std::string& body, const std::string& extraHeaders = "") {
  return std::string("POST ") + wire::kCollectPath +
         " HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n" + wire::kGameKeyHeader + ": " +
         kGameKey + "\r\n" + wire::kSignatureHeader + ": " + wire::sign(kSecret, body) + "\r\n" +
         extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The scratch directory is declared before the store: it exists when the database path is built,
// and it is destroyed after the store.
class CollectorListener : public ::testing::Test {
 protected:
  CollectorListener() : store(scratch.path() / "events.sqlite") {}
  ScratchDir scratch;
  SqliteEventStore store;
};

TEST_F(CollectorListener, RefusesFramingAProxyCouldReadOtherwiseAndNeverEchoesTheBody) {
  RunningCollector collector(store);
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  };
  std::string badUtf8 = designBatch("u", 1);
  // Overwrites the four letters of "Test" with bytes that are not UTF-8: 0xff and 0xfe never occur
  // in it, and 0xc3 needs a continuation byte where "(" stands. This happens before signing, so
  // the signature matches the bad bytes and cannot be the cause of the refusal.
  badUtf8.replace(badUtf8.find("Test:event:1"), 4, "\xff\xfe\xc3(");
  const std::string body = designBatch("c", 1);
  const Case cases[] = {
      {"invalid UTF-8", signedRequest(badUtf8), "HTTP/1.1 400"},
      {"two Content-Lengths",
       signedRequest(body, "Content-Length: " + std::to_string(body.size() + 5) + "\r\n"), "HTTP/1.1 400"},
      {"chunked",
       "POST /collect HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       "HTTP/1.1 411"},
      {"endless head", "POST /collect HTTP/1.1\r\n" + std::string(20000, 'X'), "HTTP/1.1 400"},
  };
  for (const Case& c : cases) {
    RawClient client(collector.port());
    ASSERT_TRUE(client.connected());
    // The result is not checked, because the server may answer and close before it has taken the
    // whole request.
    client.send(c.request);
    const std::string answer = client.readAll(5s);
    // rfind with position 0 can match only at the start, so this asks whether the answer begins
    // with the status.
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.name << ": " << answer;
    EXPECT_EQ(answer.find("\xff"), std::string::npos) << c.name << ": the refusal echoes the body";
  }
  EXPECT_EQ(store.eventCount({}), 0) << "every refusal stores nothing";
}

TEST_F(CollectorListener, AnswersEveryPipelinedRequestInOrder) {
  RunningCollector collector(store);
  std::string requests;
  // The dash after the number keeps ids apart: without it, batches "p1" and "p11" could produce
  // the same id and the total would fall short of 50 * 2 = 100.
  for (int i = 0; i < 50; ++i) requests += signedRequest(designBatch("p" + std::to_string(i) + "-", 2));
  RawClient client(collector.port());
  // All 50 requests are written before any answer is read, so the server finds later requests
  // already waiting behind the first.
  ASSERT_TRUE(client.send(requests));
  const std::string answers = client.readAll(20s);
  EXPECT_EQ(count(answers, "HTTP/1.1 200"), 50) << answers.substr(0, 400);
  EXPECT_EQ(store.eventCount({}), 100);
}

TEST_F(CollectorListener, SlowAndIdleConnectionsCannotStarveUploadsFromElsewhere) {
  CollectorLimits limits;
  limits.requestTimeout = 1500ms;
  limits.maxConnectionsPerAddress = 4;
  RunningCollector collector(store, limits);
  // 40 idle connections and 10 dripping ones from another address.
  std::vector<std::unique_ptr<RawClient>> idle, drip;
  // With 4 places per address, 36 of these 40 connections are over the limit, and so are 6 of the
  // 10 from 127.0.0.3. The uploads come from a different address and have places of their own.
  for (int i = 0; i < 40; ++i) idle.push_back(std::make_unique<RawClient>(collector.port(), "127.0.0.2"));
  for (int i = 0; i < 10; ++i) {
    drip.push_back(std::make_unique<RawClient>(collector.port(), "127.0.0.3"));
    drip.back()->send("POST /collect HTTP/1.1\r\n");
  }
  std::atomic<bool> stop{false};
  std::thread dripper([&] {
    // A byte every 300 ms means a dripping connection is never silent for the 1500 ms timeout, so
    // only a deadline on the whole request can cut it. Sends on connections already closed just
    // return false.
    while (!stop) {
      for (auto& d : drip) d->send("X");
      std::this_thread::sleep_for(300ms);
    }
  });
  for (int i = 0; i < 20; ++i) {
    const auto res = collector.postSigned(designBatch("ok" + std::to_string(i) + "-", 3));
    ASSERT_TRUE(res) << "upload " << i << " got no answer";
    EXPECT_EQ(res->status, 200);
  }
  // A dripping request is cut at its deadline with 408, never served.
  const std::string cut = drip.front()->readAll(5s);
  stop = true;
  dripper.join();
  EXPECT_EQ(cut.rfind("HTTP/1.1 408", 0), 0u) << cut;
  // 20 uploads of 3 events make 60, so the unfinished requests added nothing.
  EXPECT_EQ(store.eventCount({}), 60);
  EXPECT_GE(collector.server().refusedConnections(), 20u)
      << "an address's connections past the limit are closed";
}

}  // namespace
}  // namespace tc::collector::test
