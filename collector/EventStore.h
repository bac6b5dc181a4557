#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/wire/AnalyticsWire.h"

namespace tc::collector {

/// A value bound to a `?N` placeholder of a statement.
using SqlParam = std::variant<std::int64_t, std::string>;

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

/// One row of a read: each column as text, NULL as "".
using StoreRow = std::vector<std::string>;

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
/// store() brings the rollup tables up to date with the new events in the same transaction
/// (rollupCalls in Rollups.h), so the dashboard's figures count each kept event exactly once.
///
/// Thread-safety: every method may be called from several threads at once.
class EventStore {
 public:
  virtual ~EventStore() = default;

  /// Stores the batch; returns the ids that were new (in batch order). Throws StoreError.
  virtual std::vector<std::string> store(const StoredBatch& batch) = 0;

  /// Events kept, in `scope`.
  virtual std::int64_t eventCount(const Scope& scope) = 0;

  /// Runs one read-only statement of the dashboard (SQL common to both databases, `?1`, `?2`...
  /// for `params`: an integer binds as a number, a string as text). Throws StoreError.
  virtual std::vector<StoreRow> read(const std::string& sql, const std::vector<SqlParam>& params) = 0;

  /// Throws StoreError unless the database answers a query now (the health check).
  virtual void ping() = 0;

  /// Deletes up to `limit` raw events received before `cutoff` (Unix seconds), in one short
  /// transaction of its own; returns how many went. The rollup tables keep their figures.
  virtual std::int64_t deleteReceivedBefore(std::int64_t cutoff, int limit) = 0;
};

}  // namespace tc::collector
