// A batch whose 200 answer was still arriving when the service shut down is not counted as sent (its
// body, the acknowledgement, never came): the next run on the same data folder sends it again, and
// the collector, which keeps events by id, holds each once. Nothing is lost either way.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AnalyticsTestSupport.h"
#include "platform/wire/AnalyticsWire.h"
#include "support/HttpTestServer.h"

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
  SlowBodyCollector()
      : server_([this](const tc::test::HttpTestServer::Request& req) {
          const auto batch = nlohmann::json::parse(req.body, nullptr, false);
          std::vector<std::string> ids;
          {
            std::lock_guard lk(m_);
            if (batch.is_array())
              for (const auto& e : batch) events_.push_back(e), ids.push_back(e.value("id", ""));
          }
          tc::test::HttpTestServer::Response res;
          res.body =
              nlohmann::json{{"events", ids.size()}, {"new", ids.size()}, {"ack", wire::ackDigest(ids)}}
                  .dump();
          res.beforeBody = [this] {
            std::unique_lock lk(m_);
            ++answered_;
            cv_.wait(lk, [this] { return !held_; });
          };
          return res;
        }) {}
  ~SlowBodyCollector() { hold(false); }

  std::string url() const { return server_.url("/batch"); }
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
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
  int answered_ = 0;
  std::vector<nlohmann::json> events_;
  tc::test::HttpTestServer server_;  // last: stopped first, while the state its handler uses still stands
};

std::unique_ptr<AnalyticsService> startService(const std::string& url, const std::filesystem::path& dir) {
  auto service = std::make_unique<AnalyticsService>();
  service->configure(kGameKey, kSecret, url, dir);
  service->setBackoff(20ms, 200ms);
  service->setConsent(true);
  service->initialize();
  return service;
}

TEST(AnalyticsShutdown, BatchWhoseAnswerWasCutByTheShutdownIsSentAgainAndKeptOnce) {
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

  // This collector keeps repeats: the batch in flight at the shutdown came twice; by id, every
  // event is there once.
  const auto events = collector.events();
  std::map<std::string, nlohmann::json> byId;
  for (const auto& e : events) byId[e.value("id", "")] = e;
  std::vector<nlohmann::json> unique;
  for (const auto& [id, e] : byId) unique.push_back(e);
  std::multiset<std::string> expected = test::numbered("before:", 0, 5);
  expected.insert("after");
  EXPECT_EQ(designIds(unique), expected);
  EXPECT_GT(events.size(), unique.size()) << "the cut batch was sent again";
}

}  // namespace
}  // namespace tc::sdk
