// The dashboard's read side, the health check and the retention deletes on SQLite.
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "collector/SqliteEventStore.h"

namespace tc::collector {

namespace {

// Runs `f` and passes its result through; a std::exception comes out as a StoreError that names
// the action and the file and keeps the original message.
template <typename F>
auto guarded(const std::filesystem::path& file, const char* what, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    throw StoreError(std::string(what) + " " + file.string() + ": " + e.what());
  }
}

}  // namespace

// Runs on the read-only connection under its own mutex, so reads wait for each other but not for
// store().
std::vector<StoreRow> SqliteEventStore::read(const std::string& sql, const std::vector<SqlParam>& params) {
  std::lock_guard lk(readM_);
  return guarded(file_, "cannot read the dashboard's figures from", [&] {
    std::vector<StoreRow> rows;
    SQLite::Statement q(*reader_, sql);
    bindParams(q, params);
    const int columns = q.getColumnCount();
    while (q.executeStep()) {
      StoreRow row(static_cast<std::size_t>(columns));
      // A NULL column is skipped and leaves its cell as the row was constructed.
      for (int c = 0; c < columns; ++c)
        if (!q.getColumn(c).isNull()) row[static_cast<std::size_t>(c)] = q.getColumn(c).getString();
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

// Also fails when schema_version has no row, since execAndGet() throws without one. It shares the
// writer's mutex, so it waits for a batch in progress.
void SqliteEventStore::ping() {
  std::lock_guard lk(m_);
  guarded(file_, "cannot read", [&] {
    db_->execAndGet("SELECT version FROM schema_version");
    return 0;
  });
}

// Deletes at most `limit` events, so one call holds the write lock briefly; a result below `limit`
// means no older ones were left. An event received exactly at `cutoff` stays, and the rollup
// tables are not touched.
std::int64_t SqliteEventStore::deleteReceivedBefore(std::int64_t cutoff, int limit) {
  std::lock_guard lk(m_);
  return guarded(file_, "cannot delete old events from", [&] {
    SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    // The subquery carries the LIMIT because SQLite accepts it directly on DELETE only when built
    // with a special option.
    SQLite::Statement del(*db_,
                          "DELETE FROM events WHERE rowid IN"
                          " (SELECT rowid FROM events WHERE received_at < ? LIMIT ?)");
    del.bind(1, static_cast<int64_t>(cutoff));
    del.bind(2, limit);
    const int n = del.exec();
    tx.commit();
    return static_cast<std::int64_t>(n);
  });
}

}  // namespace tc::collector
