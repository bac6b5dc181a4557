#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/wire/AnalyticsWire.h"

namespace tc::collector {

/// One analytics event as the collector keeps it: the fields of its wire form (split out for the
/// dashboard's queries; those of other categories stay empty) and its JSON object as received.
struct StoredEvent : sdk::wire::Event {
  std::string json;
};

/// One accepted upload: the events of one signed request.
struct StoredBatch {
  std::string gameKey;
  std::int64_t receivedAt = 0;  ///< the collector's clock, Unix seconds
  std::vector<StoredEvent> events;
};

/// Read-side filter: events of one game key, or of every game when empty.
struct Scope {
  std::string gameKey;
};

/// One level of the progression funnel (progression events with the level as score).
struct LevelFunnel {
  std::int64_t level = 0;
  std::int64_t starts = 0, completions = 0, failures = 0;
  /// Failure reasons and how often each was given, most frequent first; empty when the failure
  /// events carry no reason.
  std::vector<std::pair<std::string, std::int64_t>> failureReasons;
};

struct DesignCount {
  std::string eventId;
  std::int64_t count = 0;
};

/// Ad events of one network (ad SDK name) and format (ad type).
struct AdCounts {
  std::string network, format;
  std::int64_t requests = 0, shows = 0, rewards = 0;
};

struct SessionsOnDay {
  std::string day;  ///< "YYYY-MM-DD", UTC, from the events' client time
  std::int64_t sessions = 0;
};

/// A store failure (the database went away, a disk is full, a constraint other than the event
/// id's). The collector answers 503 for it: nothing of the batch was stored.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Where accepted analytics batches are kept, and what the dashboard reads back. Implemented on
/// SQLite (one collector) and on PostgreSQL (several collectors sharing one database).
///
/// Contract of the write side: store() is atomic (the whole batch is kept or, on a throw, none
/// of it) and durable when it returns (the collector acknowledges the upload only then). An
/// event is kept at most once per (game key, event id), across batches, restarts and every
/// collector on the same database: an id seen before is not stored again, and neither is a second
/// copy inside one batch (the first copy counts). Opening a store applies the schema migrations
/// it lacks (schema_version); a database of a newer schema than this build knows is refused.
///
/// Thread-safety: every method may be called from several threads at once.
class EventStore {
 public:
  virtual ~EventStore() = default;

  /// Stores the batch; returns the ids that were new (in batch order). Throws StoreError.
  virtual std::vector<std::string> store(const StoredBatch& batch) = 0;

  /// Events kept, in `scope`.
  virtual std::int64_t eventCount(const Scope& scope) = 0;

  // Read side, for the dashboard. Each throws StoreError.
  /// One row per level that has any progression event, by level number.
  virtual std::vector<LevelFunnel> funnel(const Scope& scope) = 0;
  /// Design events by id, most frequent first.
  virtual std::vector<DesignCount> designEvents(const Scope& scope) = 0;
  /// Ad events by network and format.
  virtual std::vector<AdCounts> adEvents(const Scope& scope) = 0;
  /// Distinct sessions per day, oldest day first.
  virtual std::vector<SessionsOnDay> sessionsPerDay(const Scope& scope) = 0;
};

}  // namespace tc::collector
