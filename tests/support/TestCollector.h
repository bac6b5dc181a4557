#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/HttpTestServer.h"

namespace tc::sdk::test {

/// An analytics collector on 127.0.0.1 for tests: checks each batch's signature, answers as scripted
/// and keeps the events of accepted batches, dropping duplicates by id as the real collector does.
class TestCollector {
 public:
  struct Answer {
    int status = 200;
    std::string retryAfter;  ///< Retry-After header value, none when empty
  };
  using Clock = std::chrono::steady_clock;

  /// Listens on `port`, or on any free port when 0.
  TestCollector(std::string gameKey, std::string secretKey, int port = 0);
  ~TestCollector();

  int port() const { return server_->port(); }
  std::string url() const;

  /// Answer for the request with this index (from 0); default: 200 for all.
  void setScript(std::function<Answer(int request)> script);
  /// While on, requests wait inside the handler until it is turned off; then they get 503 and are not kept.
  void holdRequests(bool hold);

  int requests() const;
  int badRequests() const;  ///< wrong signature, game key or body
  std::size_t largestBatch() const;
  std::vector<Clock::time_point> requestTimes() const;
  /// Events of accepted batches, one per id, in arrival order.
  std::vector<nlohmann::json> events() const;

 private:
  std::string gameKey_, secretKey_;
  mutable std::mutex m_;
  std::condition_variable released_;
  bool hold_ = false;
  std::function<Answer(int)> script_;
  int requests_ = 0;
  int bad_ = 0;
  std::size_t largestBatch_ = 0;
  std::vector<Clock::time_point> times_;
  std::vector<nlohmann::json> events_;
  std::map<std::string, bool> seen_;
  std::unique_ptr<tc::test::HttpTestServer> server_;  // last: its handlers use the members above
};

}  // namespace tc::sdk::test
