#include "collector/PostgresEventStore.h"

#include <algorithm>
#include <pqxx/pqxx>

#include "collector/DashboardSql.h"
#include "collector/Schema.h"

namespace tc::collector {
namespace sql = dashboard_sql;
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
               " placement, length, body)"
               " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17)"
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
          nullable(e.placement), nullable(length), e.json);
      isNew[i] = !r.empty();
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

// The dashboard's read side.

namespace {

/// A failure's reason, when the event carries one as "reason"; grouped per level.
constexpr char kFailureReasons[] =
    "SELECT score, body::jsonb ->> 'reason' AS reason, COUNT(*) FROM events"
    " WHERE category = 'progression' AND status = 'fail' AND score IS NOT NULL"
    " AND ($1 = '' OR game_key = $1) AND body::jsonb ->> 'reason' IS NOT NULL"
    " GROUP BY score, reason ORDER BY score, COUNT(*) DESC, reason";

constexpr char kSessionsPerDay[] =
    "SELECT to_char(to_timestamp(client_ts) AT TIME ZONE 'UTC', 'YYYY-MM-DD') AS day,"
    " COUNT(DISTINCT session_id) FROM events WHERE $1 = '' OR game_key = $1"
    " GROUP BY day ORDER BY day";

}  // namespace

std::vector<LevelFunnel> PostgresEventStore::funnel(const Scope& scope) {
  return withConnection("cannot read the funnel", [&](pqxx::connection& c) {
    pqxx::read_transaction tx(c);
    std::vector<LevelFunnel> levels;
    for (const auto& row : tx.exec_params(sql::forPostgres(sql::kFunnel), scope.gameKey)) {
      levels.push_back({row[0].as<std::int64_t>(),
                        row[1].as<std::int64_t>(),
                        row[2].as<std::int64_t>(),
                        row[3].as<std::int64_t>(),
                        {}});
    }
    std::size_t at = 0;
    for (const auto& row : tx.exec_params(kFailureReasons, scope.gameKey)) {
      const auto level = row[0].as<std::int64_t>();
      while (at < levels.size() && levels[at].level < level) ++at;
      if (at < levels.size() && levels[at].level == level) {
        levels[at].failureReasons.emplace_back(row[1].as<std::string>(), row[2].as<std::int64_t>());
      }
    }
    return levels;
  });
}

std::vector<DesignCount> PostgresEventStore::designEvents(const Scope& scope) {
  return withConnection("cannot read the design events", [&](pqxx::connection& c) {
    pqxx::read_transaction tx(c);
    std::vector<DesignCount> out;
    for (const auto& row : tx.exec_params(sql::forPostgres(sql::kDesign), scope.gameKey)) {
      out.push_back({row[0].as<std::string>(), row[1].as<std::int64_t>()});
    }
    return out;
  });
}

std::vector<AdCounts> PostgresEventStore::adEvents(const Scope& scope) {
  return withConnection("cannot read the ad events", [&](pqxx::connection& c) {
    pqxx::read_transaction tx(c);
    std::vector<AdCounts> out;
    for (const auto& row : tx.exec_params(sql::forPostgres(sql::kAds), scope.gameKey)) {
      out.push_back({row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::int64_t>(),
                     row[3].as<std::int64_t>(), row[4].as<std::int64_t>()});
    }
    return out;
  });
}

std::vector<SessionsOnDay> PostgresEventStore::sessionsPerDay(const Scope& scope) {
  return withConnection("cannot read the sessions per day", [&](pqxx::connection& c) {
    pqxx::read_transaction tx(c);
    std::vector<SessionsOnDay> out;
    for (const auto& row : tx.exec_params(kSessionsPerDay, scope.gameKey)) {
      out.push_back({row[0].as<std::string>(), row[1].as<std::int64_t>()});
    }
    return out;
  });
}

}  // namespace tc::collector
