#include "collector/SqliteEventStore.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_set>

#include "collector/Rollups.h"
#include "collector/Schema.h"

namespace tc::collector {
namespace {

/// A writer waits this long for another process's write lock before the batch fails (503).
constexpr int kBusyTimeoutMs = 5000;

int readVersion(SQLite::Database& db) {
  db.exec(kCreateSchemaVersion);
  SQLite::Statement q(db, "SELECT version FROM schema_version");
  int version = 0, rows = 0;
  while (q.executeStep()) {
    version = q.getColumn(0).getInt();
    ++rows;
  }
  if (rows > 1)
    throw std::runtime_error("schema_version holds " + std::to_string(rows) + " rows, expected one");
  return version;
}

/// Brings the file from its version up to `target`, one transaction per migration. The write
/// lock is taken before the version is read, so two processes opening one file migrate it once.
void migrate(SQLite::Database& db, int target) {
  for (;;) {
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    const int current = readVersion(db);
    const auto due = migrationsAfter(current);
    if (due.empty() || current >= target) return;  // the transaction rolls back: nothing changed
    const Migration& next = *due.front();
    for (const auto& s : next.statements) db.exec(s.sql);
    if (current == 0) {
      SQLite::Statement ins(db, "INSERT INTO schema_version (version) VALUES (?)");
      ins.bind(1, next.version);
      ins.exec();
    } else {
      SQLite::Statement upd(db, "UPDATE schema_version SET version = ?");
      upd.bind(1, next.version);
      upd.exec();
    }
    tx.commit();
  }
}

/// Creates the file 0600 when missing, and narrows a looser existing file to 0600, before SQLite
/// opens it (the WAL and -shm files it makes copy the main file's mode).
void makePrivate(const std::filesystem::path& file) {
  if (file.empty() || file == ":memory:") return;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;  // SQLite's own open reports the problem
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
  ::close(fd);
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string side = file.string() + suffix;
    if (::stat(side.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
      ::chmod(side.c_str(), 0600);
  }
}

std::unique_ptr<SQLite::Database> openFile(const std::filesystem::path& file) {
  makePrivate(file);
  auto db =
      std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
  const std::string mode = db->execAndGet("PRAGMA journal_mode=WAL").getString();
  if (mode != "wal") throw std::runtime_error("cannot switch to WAL mode (the journal stays " + mode + ")");
  // An upload is acknowledged once store() returns, so the commit must survive a power cut, not
  // only a crash of this process: FULL syncs the WAL at every commit (NORMAL, the usual WAL
  // setting, syncs only at checkpoints and could lose acknowledged batches).
  db->exec("PRAGMA synchronous=FULL");
  db->exec("PRAGMA foreign_keys=ON");
  return db;
}

template <typename F>
auto guarded(const std::filesystem::path& file, const char* what, F&& f) {
  try {
    return f();
  } catch (const StoreError&) {
    throw;
  } catch (const std::exception& e) {
    throw StoreError(std::string(what) + " " + file.string() + ": " + e.what());
  }
}

/// A field of the event's own category is bound as it is (an empty text stays empty); the fields
/// of other categories are NULL.
void bindText(SQLite::Statement& st, int index, bool ofCategory, const std::string& value) {
  if (ofCategory)
    st.bind(index, value);
  else
    st.bind(index);
}

void bindNumber(SQLite::Statement& st, int index, const std::optional<std::int64_t>& value) {
  if (value)
    st.bind(index, static_cast<int64_t>(*value));
  else
    st.bind(index);
}

}  // namespace

void bindParams(SQLite::Statement& st, const std::vector<SqlParam>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int at = static_cast<int>(i + 1);
    if (const auto* n = std::get_if<std::int64_t>(&params[i]))
      st.bind(at, static_cast<int64_t>(*n));
    else
      st.bind(at, std::get<std::string>(params[i]));
  }
}

SqliteEventStore::SqliteEventStore(const std::filesystem::path& file) : file_(file) {
  guarded(file_, "cannot open the database", [&] {
    db_ = openFile(file_);
    migrate(*db_, latestSchemaVersion());
    reader_ = std::make_unique<SQLite::Database>(file_, SQLite::OPEN_READONLY, kBusyTimeoutMs);
    return 0;
  });
}

SqliteEventStore::~SqliteEventStore() = default;

void SqliteEventStore::createAtVersion(const std::filesystem::path& file, int version) {
  auto db = openFile(file);
  migrate(*db, version);
}

int SqliteEventStore::schemaVersion() {
  std::lock_guard lk(m_);
  return guarded(file_, "cannot read the schema version of", [&] { return readVersion(*db_); });
}

std::vector<std::string> SqliteEventStore::store(const StoredBatch& batch) {
  std::lock_guard lk(m_);
  return guarded(file_, "cannot store a batch in", [&] {
    std::vector<std::string> added;
    std::vector<const StoredEvent*> kept;
    SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement ins(
        *db_,
        "INSERT INTO events (game_key, id, session_id, category, client_ts, received_at,"
        " event_id, status, progression1, progression2, score, action, ad_type, ad_sdk_name,"
        " placement, length, body, install_id, build_version, platform, reason, kind, detail)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (game_key, id) DO NOTHING");
    for (const auto& e : batch.events) {
      ins.bind(1, batch.gameKey);
      ins.bind(2, e.id);
      ins.bind(3, e.sessionId);
      ins.bind(4, e.category);
      ins.bind(5, static_cast<int64_t>(e.clientTs));
      ins.bind(6, static_cast<int64_t>(batch.receivedAt));
      const bool design = e.category == "design", progression = e.category == "progression",
                 ad = e.category == "ad";
      bindText(ins, 7, design, e.eventId);
      bindText(ins, 8, progression, e.status);
      bindText(ins, 9, progression, e.progression1);
      bindText(ins, 10, progression, e.progression2);
      bindNumber(ins, 11, e.score);
      bindText(ins, 12, ad, e.action);
      bindText(ins, 13, ad, e.adType);
      bindText(ins, 14, ad, e.adSdkName);
      bindText(ins, 15, ad, e.placement);
      bindNumber(ins, 16, e.length);
      ins.bind(17, e.json);
      // Optional everywhere: NULL when the event does not carry it.
      bindText(ins, 18, !e.installId.empty(), e.installId);
      bindText(ins, 19, !e.buildVersion.empty(), e.buildVersion);
      bindText(ins, 20, !e.platform.empty(), e.platform);
      bindText(ins, 21, !e.reason.empty(), e.reason);
      bindText(ins, 22, !e.kind.empty(), e.kind);
      bindText(ins, 23, !e.detail.empty(), e.detail);
      if (ins.exec() == 1) {
        added.push_back(e.id);
        kept.push_back(&e);
      }
      ins.reset();
      ins.clearBindings();
    }
    for (const SqlCall& call : rollupCalls(batch.gameKey, kept)) {
      SQLite::Statement st(*db_, call.sql);
      bindParams(st, call.params);
      st.exec();
    }
    tx.commit();
    return added;
  });
}

std::int64_t SqliteEventStore::eventCount(const Scope& scope) {
  std::lock_guard lk(readM_);
  return guarded(file_, "cannot count the events in", [&] {
    SQLite::Statement q(*reader_, "SELECT COUNT(*) FROM events WHERE ? = '' OR game_key = ?");
    q.bind(1, scope.gameKey);
    q.bind(2, scope.gameKey);
    q.executeStep();
    return static_cast<std::int64_t>(q.getColumn(0).getInt64());
  });
}

}  // namespace tc::collector
