/*
 * Acts as a collecting endpoint for tests: it checks the signature and game key of each POST to
 * /collect, answers as a script says and keeps the events it accepted. Requests run on the HTTP
 * server's threads while the test reads the results through accessors, so both sides share their
 * state under m_. Holding requests parks them on a condition variable until they are released.
 */
#include <httplib.h>

#include <stdexcept>

#include "platform/sdk/HmacSha256.h"
#include "tests/platform/sdk/TestCollector.h"

namespace tc::sdk::test {

TestCollector::TestCollector(std::string gameKey, std::string secretKey, int port)
    : gameKey_(std::move(gameKey)), secretKey_(std::move(secretKey)), server_(std::make_unique<httplib::Server>()) {
  server_->Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lk(m_);
    // Counted before any check, so held and rejected requests use up script indexes as well.
    const int index = requests_++;
    times_.push_back(Clock::now());
    if (hold_) {
      // Waiting gives up m_, so the accessors and further requests go on meanwhile. A released
      // request gets 503 and its events are not recorded.
      released_.wait(lk, [this] { return !hold_; });
      res.status = 503;
      return;
    }
    // With exceptions off, malformed JSON yields a discarded value, which is not an array and so
    // gets 401.
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    // The signature covers the raw body bytes, not the parsed JSON.
    const bool signedRight = req.get_header_value("Authorization") == hmacSha256Base64(secretKey_, req.body);
    if (!signedRight || req.get_header_value("X-Game-Key") != gameKey_ || !body.is_array()) {
      ++bad_;
      res.status = 401;
      return;
    }
    // The script runs with m_ held, so it must not call methods here that lock it.
    const Answer answer = script_ ? script_(index) : Answer{};
    res.status = answer.status;
    if (!answer.retryAfter.empty()) res.set_header("Retry-After", answer.retryAfter);
    // Events of a refused batch stay unrecorded, so a later resend still counts as new.
    if (answer.status < 200 || answer.status >= 300) return;
    largestBatch_ = std::max(largestBatch_, body.size());
    for (const auto& event : body) {
      const std::string id = event.value("id", "");
      // An id seen before, in this batch or an earlier one, is not stored again.
      if (!seen_[id]) events_.push_back(event);
      seen_[id] = true;
    }
  });
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else if (server_->bind_to_port("127.0.0.1", port)) {
    port_ = port;
  }
  if (port_ <= 0) throw std::runtime_error("test collector cannot listen");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits for the server to run, for at most 30 seconds, so that a test can connect straight after
  // construction.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!server_->is_running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TestCollector::~TestCollector() {
  // Held handlers must wake first, or stopping the server would wait on threads parked in them.
  holdRequests(false);
  server_->stop();
  thread_.join();
}

std::string TestCollector::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/collect"; }

void TestCollector::setScript(std::function<Answer(int)> script) {
  std::lock_guard lk(m_);
  script_ = std::move(script);
}

void TestCollector::holdRequests(bool hold) {
  {
    std::lock_guard lk(m_);
    hold_ = hold;
  }
  released_.notify_all();
}

int TestCollector::requests() const {
  std::lock_guard lk(m_);
  return requests_;
}

int TestCollector::badRequests() const {
  std::lock_guard lk(m_);
  return bad_;
}

std::size_t TestCollector::largestBatch() const {
  std::lock_guard lk(m_);
  return largestBatch_;
}

std::vector<TestCollector::Clock::time_point> TestCollector::requestTimes() const {
  std::lock_guard lk(m_);
  return times_;
}

std::vector<nlohmann::json> TestCollector::events() const {
  std::lock_guard lk(m_);
  return events_;
}

}  // namespace tc::sdk::test
