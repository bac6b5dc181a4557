#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "collector/HttpListener.h"
#include "collector/KeyRing.h"
#include "collector/leaderboard/BoardCache.h"
#include "collector/leaderboard/RateLimiter.h"
#include "collector/leaderboard/RunStore.h"
#include "collector/leaderboard/VerifierPool.h"

namespace tc::collector::leaderboard {

struct ServerLimits {
  int threads = 16;
  /// Submissions per install, and requests of any kind per address, in each window (0: no limit).
  int runsPerInstall = 10;
  int requestsPerAddress = 120;
  std::chrono::seconds window{60};
  std::chrono::milliseconds cacheTtl{2000};
  int storeRetryAfterSeconds = 5;
};

/// The leaderboard's HTTP side, on the paths and formats of LeaderboardWire.h:
///   POST /v1/runs        signed as analytics batches (401 otherwise), at most the wire's body
///                        size (413, refused on its declared length before it is read), checked
///                        by decodeSubmission (400; a bad name or an out-of-range level is stored
///                        as a refusal), then stored: 202 queued for verification, or rejected at
///                        once (other content, other version, damaged); 200 for an id already known
///   GET  /v1/runs/ID     its state (404 for an id never taken in)
///   GET  /v1/board, /v1/records, /v1/ghost   from the cache (a known X-Game-Key, 401 otherwise)
///   GET  /healthz        200 while the store answers
/// 429 + Retry-After past the rate limits (per install for submissions, per address for every
/// request); 503 + Retry-After when the store fails.
class LeaderboardServer : public HttpListener {
 public:
  using LogSink = std::function<void(const std::string&)>;

  LeaderboardServer(RunStore& store, KeyRing keys, const Verifiers& verifiers, VerifierPool& pool,
                    ServerLimits limits = {});
  ~LeaderboardServer();

  void setLogSink(LogSink sink) { log_ = std::move(sink); }
  /// A verdict stored by this server's pool: the board it ranks on is read again.
  void verdictStored(const Job& job, const Verdict& v);
  BoardCache& cache() { return cache_; }

  std::uint64_t taken() const { return taken_; }
  std::uint64_t refused() const { return refused_; }

 private:
  void submit(const httplib::Request& req, httplib::Response& res);
  void runStatus(const httplib::Request& req, httplib::Response& res);
  void board(const httplib::Request& req, httplib::Response& res);
  void records(const httplib::Request& req, httplib::Response& res);
  void ghost(const httplib::Request& req, httplib::Response& res);
  /// Rate limit per address and a known game key; false when `res` is answered.
  bool admitRead(const httplib::Request& req, httplib::Response& res);
  void refuse(httplib::Response& res, int status, const std::string& why, const std::string& detail = "");
  void answerStatus(httplib::Response& res, int status, const StoredStatus& s);

  RunStore& store_;
  KeyRing keys_;
  const Verifiers& verifiers_;
  VerifierPool& pool_;
  ServerLimits limits_;
  BoardCache cache_;
  RateLimiter perInstall_, perAddress_;
  LogSink log_;
  std::atomic<std::uint64_t> taken_{0}, refused_{0};
};

}  // namespace tc::collector::leaderboard
