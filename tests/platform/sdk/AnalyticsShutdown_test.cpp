// A batch the collector answered 200 while the service was shutting down counts as sent: the next run on
// the same data folder does not send it again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "platform/sdk/AnalyticsService.h"
#include "tests/platform/sdk/AnalyticsTestSupport.h"

namespace tc::sdk {
namespace {

using namespace std::chrono_literals;
using test::designIds;
using test::kGameKey;
using test::kSecret;

constexpr auto kPatience = 30s;

/// Collector on 127.0.0.1 that answers every batch "200" but, while held, sends only the status line and
/// headers and keeps the body back, so the answer is known to the client while its request is still open.
class SlowBodyCollector {
 public:
  SlowBodyCollector() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::close(fd_);
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~SlowBodyCollector() {
    hold(false);
    stop_ = true;
    acceptor_.join();
    for (auto& t : connections_) t.join();
    ::close(fd_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/batch"; }
  void hold(bool on) {
    {
      std::lock_guard lk(m_);
      held_ = on;
    }
    cv_.notify_all();
  }
  /// Requests whose status line and headers have gone out.
  int answered() const {
    std::lock_guard lk(m_);
    return answered_;
  }
  std::vector<nlohmann::json> events() const {
    std::lock_guard lk(m_);
    return events_;
  }

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) connections_.emplace_back([this, c] { serve(c); });
    }
  }

  void serve(int c) {
    timeval timeout{10, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string data;
    char buf[8192];
    std::size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return void(::close(c));
      data.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t length = 0;
    for (std::size_t at = 0; (at = data.find("\r\n", at)) < end; at += 2) {
      std::string line = data.substr(at + 2, data.find("\r\n", at + 2) - at - 2);
      for (char& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (line.rfind("content-length:", 0) == 0) length = std::stoul(line.substr(15));
    }
    std::string body = data.substr(end + 4);
    while (body.size() < length) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return void(::close(c));
      body.append(buf, static_cast<std::size_t>(n));
    }
    const auto batch = nlohmann::json::parse(body, nullptr, false);
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\n";
    ::send(c, head.data(), head.size(), MSG_NOSIGNAL);
    std::unique_lock lk(m_);
    ++answered_;
    if (batch.is_array())
      for (const auto& e : batch) events_.push_back(e);
    cv_.wait(lk, [this] { return !held_; });
    lk.unlock();
    ::send(c, "[]", 2, MSG_NOSIGNAL);
    ::close(c);
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
  int answered_ = 0;
  std::vector<nlohmann::json> events_;
  std::vector<std::thread> connections_;  // only the acceptor touches it until it has stopped
  std::thread acceptor_;
};

std::unique_ptr<AnalyticsService> startService(const std::string& url, const std::filesystem::path& dir) {
  auto service = std::make_unique<AnalyticsService>();
  service->configure(kGameKey, kSecret, url, dir);
  service->setBackoff(20ms, 200ms);
  service->setConsent(true);
  service->initialize();
  return service;
}

TEST(AnalyticsShutdown, BatchAnsweredOkWhileStoppingIsNotSentAgain) {
  test::TempDir dir;
  SlowBodyCollector collector;
  collector.hold(true);

  auto first = startService(collector.url(), dir.path());
  for (int i = 0; i < 5; ++i) first->addDesignEvent("before:" + std::to_string(i));
  ASSERT_TRUE(test::waitUntil([&] { return collector.answered() == 1; }, kPatience));
  ASSERT_FALSE(collector.events().empty());  // the batch in flight holds the first events at least
  // Give the client time to read the status line, with room for a loaded machine; the body stays
  // back until shutdown is over.
  std::this_thread::sleep_for(1000ms);
  first.reset();
  collector.hold(false);

  auto second = startService(collector.url(), dir.path());
  second->addDesignEvent("after");
  ASSERT_TRUE(second->flushForTest(kPatience));
  second.reset();

  // The collector keeps repeats: a batch sent again would show its events twice.
  std::multiset<std::string> expected = test::numbered("before:", 0, 5);
  expected.insert("after");
  EXPECT_EQ(designIds(collector.events()), expected);
}

}  // namespace
}  // namespace tc::sdk
