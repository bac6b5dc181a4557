#pragma once

#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "collector/EventStore.h"

namespace SQLite {
class Statement;
}

namespace tc::collector {

/// Binds `params` to `?1`, `?2`... of `st`.
void bindParams(SQLite::Statement& st, const std::vector<SqlParam>& params);

/// The embedded store: one SQLite file in WAL mode, for one collector process (several processes
/// on one file work, taking turns on the write lock, but the shared setup is PostgreSQL).
/// Opening creates the file when missing and migrates it; every failure to open, read or migrate
/// throws StoreError naming the file. The file, and with it its WAL and shared-memory files
/// (SQLite gives them the main file's mode), is readable by its owner only: it holds every
/// player's events. Uploads write on one connection; the dashboard's reads run on a second,
/// read-only one, so a long query never holds up a batch (WAL lets readers see the last commit
/// beside the writer).
class SqliteEventStore : public EventStore {
 public:
  explicit SqliteEventStore(const std::filesystem::path& file);
  ~SqliteEventStore() override;

  std::vector<std::string> store(const StoredBatch& batch) override;
  std::int64_t eventCount(const Scope& scope) override;
  std::vector<StoreRow> read(const std::string& sql, const std::vector<SqlParam>& params) override;
  void ping() override;
  std::int64_t deleteReceivedBefore(std::int64_t cutoff, int limit) override;

  /// The schema version of the open file.
  int schemaVersion();
  const std::filesystem::path& file() const { return file_; }

  /// Applies migrations up to `version` only: for tests that need a file of an older schema.
  static void createAtVersion(const std::filesystem::path& file, int version);

 private:
  std::filesystem::path file_;
  std::mutex m_;  // the writing connection, one user at a time
  std::unique_ptr<SQLite::Database> db_;
  std::mutex readM_;  // the reading connection, one user at a time
  std::unique_ptr<SQLite::Database> reader_;
};

}  // namespace tc::collector
