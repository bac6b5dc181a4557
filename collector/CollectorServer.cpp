/*
 * Accepts signed batches of events over HTTP, stores them and answers with a digest of their ids.
 * An upload goes through collect in a fixed order: a place in flight, body size, game key,
 * signature, decoding, storing. The first step that fails answers through refuse, which also
 * counts and logs it, and ends the request. Handlers run on several threads at once, so the
 * counters they share are atomic.
 */
#include "collector/CollectorServer.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "collector/HealthCheck.h"
#include "platform/wire/AnalyticsWire.h"

namespace tc::collector {
namespace wire = sdk::wire;
namespace {

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

/// Holds one of the in-flight places while an upload is handled.
class InFlight {
 public:
  // fetch_add returns the count before the addition: with a limit of 16, a caller that sees 15
  // takes the last place and one that sees 16 gives its addition back. Adding first makes claim
  // and test one atomic step, so two threads cannot both take the last place.
  InFlight(std::atomic<int>& count, int limit) : count_(count), held_(count.fetch_add(1) < limit) {
    if (!held_) count_.fetch_sub(1);
  }
  ~InFlight() {
    if (held_) count_.fetch_sub(1);
  }
  bool held() const { return held_; }

 private:
  std::atomic<int>& count_;
  bool held_;
};

}  // namespace

// Requests past the in-flight limit must reach a thread to be answered 429 rather than wait in
// the pool's queue: a few threads more than the limit.
CollectorServer::CollectorServer(EventStore& store, KeyRing keys, CollectorLimits limits)
    : HttpListener(static_cast<std::size_t>(limits.maxInFlight + 4), wire::kMaxBodyBytes),
      store_(store),
      keys_(std::move(keys)),
      limits_(limits) {
  // A kept-alive connection occupies a pool thread while it idles, so a short timeout returns the
  // thread to waiting uploads.
  http_.set_keep_alive_timeout(2);
  setRequestTimeout(limits.requestTimeout);
  setMaxPerAddress(limits.maxConnectionsPerAddress);
  // Passing refuse as the callback gives these early refusals the same JSON body, count and log
  // line as those made in collect.
  refuseBadDeclaredLengths(
      [this](httplib::Response& res, int status, const std::string& why) { refuse(res, status, why); },
      wire::kCollectPath);
  HealthCheck::mount(http_, store_);
  http_.Post(wire::kCollectPath,
             [this](const httplib::Request& req, httplib::Response& res) { collect(req, res); });
}

// The route handlers use this object's members through the captured pointer, and those members are
// destroyed before the base class, so the stop has to happen here and not be left to the base.
CollectorServer::~CollectorServer() {
  stop();
}

void CollectorServer::refuse(httplib::Response& res, int status, const std::string& why,
                             const std::string& detail) {
  ++refused_;
  res.status = status;
  // A reason never quotes the request's bytes, and is dumped so that it could not fail if it did.
  res.set_content(
      nlohmann::json{{"error", why}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
      "application/json");
  if (log_) log_("refused (" + std::to_string(status) + "): " + why + (detail.empty() ? "" : ": " + detail));
}

void CollectorServer::collect(const httplib::Request& req, httplib::Response& res) {
  // Held until collect returns, so every early return below frees the place as well.
  const InFlight place(inFlight_, limits_.maxInFlight);
  if (!place.held()) {
    res.set_header("Retry-After", std::to_string(limits_.retryAfterSeconds));
    return refuse(res, 429, "saturated");
  }
  if (req.body.size() > wire::kMaxBodyBytes) return refuse(res, 413, "body over the limit");
  // Nothing of an unsigned body is looked at.
  const std::string gameKey = req.get_header_value(wire::kGameKeyHeader);
  const std::string* secret = keys_.secretFor(gameKey);
  if (!secret) return refuse(res, 401, gameKey.empty() ? "no game key" : "unknown game key");
  if (!req.has_header(wire::kSignatureHeader)) return refuse(res, 401, "no signature");
  if (!wire::signatureMatches(*secret, req.body, req.get_header_value(wire::kSignatureHeader)))
    return refuse(res, 401, "bad signature");

  wire::DecodedBatch decoded = wire::decodeBatch(req.body);
  if (decoded.error == wire::DecodeError::TooLarge) return refuse(res, 413, decoded.problem);
  if (decoded.error != wire::DecodeError::None) return refuse(res, 400, decoded.problem);

  StoredBatch batch;
  batch.gameKey = gameKey;
  batch.receivedAt = unixSeconds();
  batch.events.reserve(decoded.events.size());
  for (auto& d : decoded.events) {
    StoredEvent e;
    // Assigns only the wire::Event base part of the StoredEvent; json is a field of its own and is
    // moved separately. The decoded batch is not read again after this loop.
    static_cast<wire::Event&>(e) = std::move(d.event);
    e.json = std::move(d.json);
    batch.events.push_back(std::move(e));
  }
  std::size_t added = 0;
  try {
    // The store returns the events that were new, so a batch of 10 with 3 seen before answers
    // "events" 10 and "new" 7.
    added = store_.store(batch).size();
  } catch (const std::exception& e) {
    res.set_header("Retry-After", std::to_string(limits_.storeRetryAfterSeconds));
    return refuse(res, 503, "store failed", e.what());  // the details stay in the log
  }
  ++accepted_;
  std::vector<std::string> ids;
  ids.reserve(batch.events.size());
  // The digest covers every id in the batch, not only the new ones, so a client that resends after
  // losing the answer gets a full acknowledgement.
  for (const auto& e : batch.events) ids.push_back(e.id);
  res.status = 200;
  res.set_content(
      nlohmann::json{{"events", batch.events.size()}, {"new", added}, {"ack", wire::ackDigest(ids)}}.dump(),
      "application/json");
}

}  // namespace tc::collector
