#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "collector/EventStore.h"
#include "collector/HttpListener.h"
#include "collector/KeyRing.h"

namespace tc::collector {

struct CollectorLimits {
  /// Uploads being checked or stored at once; one more is answered 429. It bounds the work and
  /// the memory held for bodies (each at most the wire format's body limit).
  int maxInFlight = 16;
  /// Retry-After of a 429, seconds.
  int retryAfterSeconds = 2;
  /// Retry-After of a 503 (the store failed), seconds.
  int storeRetryAfterSeconds = 5;
  /// Time a request's whole header and body may take to arrive (HttpListener).
  std::chrono::milliseconds requestTimeout{10000};
  /// Connections one address may hold at once; more are closed at once (HttpListener).
  int maxConnectionsPerAddress = 8;
};

/// The collector's HTTP side: POST of analytics batches at the wire format's path, answered
///   200  the batch is stored (its seen events acknowledged, not stored again); body
///        {"events":N,"new":K,"ack":wire::ackDigest(its ids)}
///   400  the body is not a batch (malformed JSON, or an event of the wrong shape)
///   401  missing or unknown game key, missing or wrong signature
///   413  the body, or its declared length, is over the limit (refused before it is read), or
///        more events than a batch holds
///   429  saturated: maxInFlight uploads are under way; Retry-After
///   503  the store failed; nothing of the batch was kept; Retry-After
/// Every refusal stores nothing. Other routes (the dashboard) are added on http().
class CollectorServer : public HttpListener {
 public:
  using LogSink = std::function<void(const std::string&)>;

  CollectorServer(EventStore& store, KeyRing keys, CollectorLimits limits = {});
  ~CollectorServer();
  CollectorServer(const CollectorServer&) = delete;
  CollectorServer& operator=(const CollectorServer&) = delete;

  /// Diagnostic lines (never a secret or a signature); called from the server's threads.
  void setLogSink(LogSink sink) { log_ = std::move(sink); }

  /// For further routes.
  httplib::Server& http() { return http_; }
  EventStore& store() { return store_; }

  /// Uploads stored, and refused (any 4xx/5xx), since start.
  std::uint64_t accepted() const { return accepted_; }
  std::uint64_t refused() const { return refused_; }

 private:
  void collect(const httplib::Request& req, httplib::Response& res);
  /// Answers `status` with `why`; `detail` goes to the log only.
  void refuse(httplib::Response& res, int status, const std::string& why, const std::string& detail = "");

  EventStore& store_;
  KeyRing keys_;
  CollectorLimits limits_;
  LogSink log_;
  std::atomic<int> inFlight_{0};
  std::atomic<std::uint64_t> accepted_{0}, refused_{0};
};

}  // namespace tc::collector
