#include "collector/PostgresEventStore.h"

#include <algorithm>
#include <pqxx/pqxx>

#include "collector/Rollups.h"
#include "collector/Schema.h"

namespace tc::collector {
namespace {

/// Held for the length of one migration transaction: collectors that start together on an empty
/// database take turns, and the second finds the schema already at its version.
constexpr long long kMigrationLock = 0x7463'6f6c'6c65'6374;  // any constant, the same in every build

/// A serialisation failure or deadlock (neither expected: see store()) is retried: the inserts
/// are idempotent, so running a batch again can only add what is still missing.
constexpr int kAttempts = 5;

constexpr char kInsert[] = "insert_event";

int readVersion(pqxx::work& tx) {
  tx.exec(kCreateSchemaVersion);
  const pqxx::result r = tx.exec("SELECT version FROM schema_version");
  if (r.size() > 1)
    throw std::runtime_error("schema_version holds " + std::to_string(r.size()) + " rows, expected one");
  return r.empty() ? 0 : r[0][0].as<int>();
}

void migrate(pqxx::connection& c, int target) {
  for (;;) {
    pqxx::work tx(c);
    tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
    const int current = readVersion(tx);
    const auto due = migrationsAfter(current);
    if (due.empty() || current >= target) return;  // rolls back: nothing changed
    const Migration& next = *due.front();
    for (const auto& s : next.statements) tx.exec(s.forPostgres());
    if (current == 0) {
      tx.exec_params("INSERT INTO schema_version (version) VALUES ($1)", next.version);
    } else {
      tx.exec_params("UPDATE schema_version SET version = $1", next.version);
    }
    tx.commit();
  }
}

/// NULL for a field that does not belong to the event's category, as on SQLite.
const char* nullable(const std::string& s) {
  return s.empty() ? nullptr : s.c_str();
}

std::string numberOrEmpty(const std::optional<std::int64_t>& v) {
  return v ? std::to_string(*v) : std::string();
}

std::vector<std::string> asText(const std::vector<SqlParam>& params) {
  std::vector<std::string> out;
  for (const auto& p : params)
    out.push_back(std::holds_alternative<std::int64_t>(p) ? std::to_string(std::get<std::int64_t>(p))
                                                          : std::get<std::string>(p));
  return out;
}

}  // namespace

struct PostgresEventStore::Connection {
  explicit Connection(const std::string& url) : c(url) {}
  pqxx::connection c;
};

/// One connection taken from the idle list for the length of a call; put back unless it broke.
class PostgresEventStore::Lease {
 public:
  explicit Lease(PostgresEventStore& store) : store_(store) {
    {
      std::lock_guard lk(store_.m_);
      if (!store_.idle_.empty()) {
        c_ = std::move(store_.idle_.back());
        store_.idle_.pop_back();
      }
    }
    if (!c_ || !c_->c.is_open()) c_ = store_.connect();
  }
  ~Lease() {
    if (c_ && c_->c.is_open()) {
      std::lock_guard lk(store_.m_);
      store_.idle_.push_back(std::move(c_));
    }
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  pqxx::connection& operator*() { return c_->c; }
  void drop() { c_.reset(); }

 private:
  PostgresEventStore& store_;
  std::unique_ptr<Connection> c_;
};

std::unique_ptr<PostgresEventStore::Connection> PostgresEventStore::connect() {
  auto c = std::make_unique<Connection>(url_);
  c->c.prepare(kInsert,
               "INSERT INTO events (game_key, id, session_id, category, client_ts, received_at,"
               " event_id, status, progression1, progression2, score, action, ad_type, ad_sdk_name,"
               " placement, length, body, install_id, build_version, platform, reason, kind, detail)"
               " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17,"
               " $18, $19, $20, $21, $22, $23)"
               " ON CONFLICT (game_key, id) DO NOTHING RETURNING id");
  return c;
}

template <typename F>
auto PostgresEventStore::withConnection(const char* what, F&& f) {
  for (int attempt = 1;; ++attempt) {
    try {
      Lease lease(*this);
      try {
        return f(*lease);
      } catch (const pqxx::broken_connection&) {
        lease.drop();
        throw;
      } catch (const pqxx::in_doubt_error&) {
        lease.drop();
        throw;
      }
    } catch (const pqxx::transaction_rollback& e) {
      if (attempt >= kAttempts) throw StoreError(std::string(what) + ": " + e.what());
    } catch (const pqxx::broken_connection& e) {
      // The server restarted or a connection timed out idle: one more try on a new connection.
      if (attempt >= 2) throw StoreError(std::string(what) + ": the database is unreachable: " + e.what());
    } catch (const pqxx::in_doubt_error& e) {
      // The commit's outcome is unknown; running the batch again is safe (see kAttempts).
      if (attempt >= 2) throw StoreError(std::string(what) + ": " + e.what());
    } catch (const StoreError&) {
      throw;
    } catch (const std::exception& e) {
      throw StoreError(std::string(what) + ": " + e.what());
    }
  }
}

PostgresEventStore::PostgresEventStore(std::string url) : url_(std::move(url)) {
  withConnection("cannot open the PostgreSQL database", [&](pqxx::connection& c) {
    migrate(c, latestSchemaVersion());
    return 0;
  });
}

PostgresEventStore::~PostgresEventStore() = default;

void PostgresEventStore::createAtVersion(const std::string& url, int version) {
  pqxx::connection c(url);
  migrate(c, version);
}

int PostgresEventStore::schemaVersion() {
  return withConnection("cannot read the schema version", [&](pqxx::connection& c) {
    pqxx::work tx(c);
    return readVersion(tx);
  });
}

std::vector<std::string> PostgresEventStore::store(const StoredBatch& batch) {
  return withConnection("cannot store a batch", [&](pqxx::connection& c) {
    // Rows are inserted in id order, whatever the batch's order: two transactions holding some of
    // the same ids then wait for each other in one direction only, never in a deadlock.
    std::vector<std::size_t> order(batch.events.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return batch.events[x].id < batch.events[y].id; });
    std::vector<bool> isNew(batch.events.size(), false);
    pqxx::work tx(c);
    for (const std::size_t i : order) {
      const StoredEvent& e = batch.events[i];
      const std::string score = numberOrEmpty(e.score), length = numberOrEmpty(e.length);
      const pqxx::result r = tx.exec_prepared(
          kInsert, batch.gameKey, e.id, e.sessionId, e.category, e.clientTs, batch.receivedAt,
          nullable(e.eventId), nullable(e.status), nullable(e.progression1), nullable(e.progression2),
          nullable(score), nullable(e.action), nullable(e.adType), nullable(e.adSdkName),
          nullable(e.placement), nullable(length), e.json, nullable(e.installId), nullable(e.buildVersion),
          nullable(e.platform), nullable(e.reason), nullable(e.kind), nullable(e.detail));
      isNew[i] = !r.empty();
    }
    std::vector<const StoredEvent*> kept;
    for (std::size_t i = 0; i < isNew.size(); ++i)
      if (isNew[i]) kept.push_back(&batch.events[i]);
    for (const SqlCall& call : rollupCalls(batch.gameKey, kept)) {
      const std::vector<std::string> values = asText(call.params);
      tx.exec_params(postgresPlaceholders(call.sql),
                     pqxx::prepare::make_dynamic_params(values.begin(), values.end()));
    }
    tx.commit();  // synchronous commit: durable when it returns
    std::vector<std::string> added;
    for (std::size_t i = 0; i < isNew.size(); ++i) {
      if (isNew[i]) added.push_back(batch.events[i].id);
    }
    return added;
  });
}

std::int64_t PostgresEventStore::eventCount(const Scope& scope) {
  return withConnection("cannot count the events", [&](pqxx::connection& c) {
    pqxx::read_transaction tx(c);
    return tx.exec_params1("SELECT COUNT(*) FROM events WHERE $1 = '' OR game_key = $1", scope.gameKey)[0]
        .as<std::int64_t>();
  });
}

// The dashboard's read side, the health check and the retention deletes.

std::vector<StoreRow> PostgresEventStore::read(const std::string& sql, const std::vector<SqlParam>& params) {
  return withConnection("cannot read the dashboard's figures", [&](pqxx::connection& c) {
    pqxx::read_transaction tx(c);
    const std::vector<std::string> values = asText(params);
    std::vector<StoreRow> rows;
    for (const auto& r : tx.exec_params(postgresPlaceholders(sql),
                                        pqxx::prepare::make_dynamic_params(values.begin(), values.end()))) {
      StoreRow row;
      for (const auto& field : r) row.push_back(field.is_null() ? std::string() : field.c_str());
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

void PostgresEventStore::ping() {
  withConnection("the database does not answer", [&](pqxx::connection& c) {
    pqxx::read_transaction tx(c);
    tx.exec("SELECT version FROM schema_version");
    return 0;
  });
}

std::int64_t PostgresEventStore::deleteReceivedBefore(std::int64_t cutoff, int limit) {
  return withConnection("cannot delete old events", [&](pqxx::connection& c) {
    pqxx::work tx(c);
    // A few thousand rows a transaction: ingest waits on none of them (its rows are new ones).
    const pqxx::result r = tx.exec_params(
        "DELETE FROM events WHERE ctid IN (SELECT ctid FROM events WHERE received_at < $1 LIMIT $2)", cutoff,
        limit);
    tx.commit();
    return static_cast<std::int64_t>(r.affected_rows());
  });
}

}  // namespace tc::collector
