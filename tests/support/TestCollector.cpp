/*
 * Plays an analytics collector on top of HttpTestServer. Each request is counted and timed,
 * possibly held, then checked, given its scripted status and, on a 2xx answer, merged into the
 * stored events. Handlers run on several server threads, so they and the accessors share m_, and
 * the accessors return copies.
 */
#include "support/TestCollector.h"

#include "platform/wire/AnalyticsWire.h"
#include "platform/wire/HmacSha256.h"

namespace tc::sdk::test {

TestCollector::TestCollector(std::string gameKey, std::string secretKey, int port)
    : gameKey_(std::move(gameKey)), secretKey_(std::move(secretKey)) {
  server_ = std::make_unique<tc::test::HttpTestServer>(
      [this](const tc::test::HttpTestServer::Request& req) {
        tc::test::HttpTestServer::Response res;
        std::unique_lock lk(m_);
        // Taken before the hold and the checks, so held and rejected requests use up script
        // indexes too.
        const int index = requests_++;
        times_.push_back(Clock::now());
        if (hold_) {
          // Waiting releases m_, so other requests and the accessors carry on meanwhile.
          released_.wait(lk, [this] { return !hold_; });
          res.status = 503;
          return res;
        }
        // With exceptions off, invalid JSON gives a discarded value, which fails the is_array()
        // check below.
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        // The signature covers the raw body bytes, not the parsed JSON.
        const bool signedRight = req.header("authorization") == hmacSha256Base64(secretKey_, req.body);
        if (req.method != "POST" || req.path != "/collect" || !signedRight ||
            req.header("x-game-key") != gameKey_ || req.header("content-type") != "application/json" ||
            !body.is_array()) {
          ++bad_;
          res.status = 401;
          return res;
        }
        // The script runs with m_ held, so it must not call this collector's accessors.
        const Answer answer = script_ ? script_(index) : Answer{};
        res.status = answer.status;
        if (!answer.retryAfter.empty()) res.headers.emplace_back("Retry-After", answer.retryAfter);
        if (answer.status < 200 || answer.status >= 300) return res;
        largestBatch_ = std::max(largestBatch_, body.size());
        std::vector<std::string> ids;
        std::size_t added = 0;
        for (const auto& event : body) {
          const std::string id = event.value("id", "");
          ids.push_back(id);
          // A new key starts as false. For ids a, b, a the reply has "events" 3 and "new" 2, while
          // the ack digest is given all three ids.
          if (!seen_[id]) events_.push_back(event), ++added;
          seen_[id] = true;
        }
        res.body = nlohmann::json{{"events", body.size()}, {"new", added}, {"ack", sdk::wire::ackDigest(ids)}}
                       .dump();
        res.headers.emplace_back("Content-Type", "application/json");
        return res;
      },
      port);
}

TestCollector::~TestCollector() {
  // Held handlers must be let go first, because destroying the server waits for them to return.
  holdRequests(false);
  server_.reset();
}

std::string TestCollector::url() const {
  return "http://127.0.0.1:" + std::to_string(port()) + "/collect";
}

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
