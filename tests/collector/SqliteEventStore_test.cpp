// The SQLite store's own contracts: migrations of older files, refusal of newer ones, an
// all-or-nothing batch, and WAL mode.
#include "collector/SqliteEventStore.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <fstream>

#include "collector/Schema.h"
#include "tests/collector/CollectorTestSupport.h"

namespace tc::collector::test {
namespace {

StoredBatch batchOf(std::initializer_list<const char*> ids) {
  StoredBatch b;
  b.gameKey = kGameKey;
  b.receivedAt = 1766620900;
  for (const char* id : ids) {
    StoredEvent e;
    // Assigns only the wire part of the stored event; the JSON is then encoded from the same
    // fields, so the two agree.
    static_cast<sdk::wire::Event&>(e) = designEvent(id);
    e.json = sdk::wire::encodeEvent(e);
    b.events.push_back(e);
  }
  return b;
}

int indexCount(const std::filesystem::path& file) {
  SQLite::Database db(file);
  // Counts by name, which leaves out the indexes SQLite makes by itself for keys, named
  // sqlite_autoindex_ and so on.
  return db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'events_%'")
      .getInt();
}

TEST(SqliteEventStore, MigratesAFileOfAnOlderSchemaKeepingItsEvents) {
  ScratchDir dir;
  const auto file = dir.path() / "old.db";
  SqliteEventStore::createAtVersion(file, 1);
  {
    // This connection is closed at the end of the block, before the store opens the file and
    // migrates it.
    SQLite::Database db(file, SQLite::OPEN_READWRITE);
    db.exec(
        "INSERT INTO events (game_key, id, session_id, category, client_ts, received_at, event_id, body)"
        " VALUES ('tc-test-game', 'old-1', 's', 'design', 1, 2, 'Old:event:1', '{}')");
    EXPECT_EQ(db.execAndGet("SELECT version FROM schema_version").getInt(), 1);
  }
  // None at version 1, so the three found after opening were added by the migration.
  EXPECT_EQ(indexCount(file), 0);
  SqliteEventStore store(file);
  EXPECT_EQ(store.schemaVersion(), latestSchemaVersion());
  EXPECT_EQ(indexCount(file), 3);  // the two dashboard indexes and the one of receipt times
  EXPECT_EQ(store.eventCount({}), 1);
  // The result of store() has one entry per event newly taken, so an empty one means that the id
  // was already there.
  EXPECT_TRUE(store.store(batchOf({"old-1"})).empty()) << "the migrated row still holds its id";
  EXPECT_EQ(store.store(batchOf({"new-1"})).size(), 1u);
  // Opening a current file changes nothing.
  SqliteEventStore again(file);
  EXPECT_EQ(again.schemaVersion(), latestSchemaVersion());
  EXPECT_EQ(again.eventCount({}), 2);
}

TEST(SqliteEventStore, RefusesFilesItCannotUseWithoutTouchingThem) {
  ScratchDir dir;
  const auto newer = dir.path() / "newer.db";
  {
    SqliteEventStore store(newer);
    store.store(batchOf({"n-1"}));
  }
  {
    SQLite::Database db(newer, SQLite::OPEN_READWRITE);
    db.exec("UPDATE schema_version SET version = 99");
  }
  const auto notSqlite = dir.path() / "text.db";
  { std::ofstream(notSqlite) << "these are not the events you are looking for, but they are somebody's\n"; }
  const auto twoRows = dir.path() / "two-rows.db";
  { SqliteEventStore store(twoRows); }
  {
    SQLite::Database db(twoRows, SQLite::OPEN_READWRITE);
    // Version 1 is one the store can migrate, so it is the second row that makes this file
    // unusable, not its value.
    db.exec("INSERT INTO schema_version (version) VALUES (1)");
  }
  const struct {
    std::filesystem::path file;
    const char* says;
  } cases[] = {
      {newer, "schema version 99"},
      {notSqlite, "not a database"},
      {twoRows, "2 rows"},
      {dir.path() / "no-such-folder" / "x.db", "unable to open"},
      {dir.path(), "unable to open"},
  };
  for (const auto& c : cases) {
    try {
      SqliteEventStore store(c.file);
      // Records the failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << c.file << " was opened";
    } catch (const StoreError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.file.string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
  // From here on the refused files are read back without the store, to show that the attempts
  // changed neither the text nor the version and the event.
  std::ifstream text(notSqlite);
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, "these are not the events you are looking for, but they are somebody's");
  SQLite::Database db(newer);
  EXPECT_EQ(db.execAndGet("SELECT version FROM schema_version").getInt(), 99);
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM events").getInt(), 1);
}

TEST(SqliteEventStore, ABatchThatFailsPartWayLeavesNothing) {
  ScratchDir dir;
  const auto file = dir.path() / "events.db";
  SqliteEventStore store(file);
  store.store(batchOf({"a-1"}));
  {
    // A failure on the third row of a batch, after two rows went in.
    SQLite::Database db(file, SQLite::OPEN_READWRITE);
    // A trigger belongs to the file's schema, so one created over this connection also fires for
    // the store's own inserts. RAISE(ABORT) undoes only the failing statement and leaves the
    // transaction open: that "b-1" and "b-2" vanish as well is the store's rollback.
    db.exec(
        "CREATE TRIGGER poison BEFORE INSERT ON events WHEN NEW.id = 'poison'"
        " BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
  }
  EXPECT_THROW(store.store(batchOf({"b-1", "b-2", "poison", "b-3"})), StoreError);
  EXPECT_EQ(store.eventCount({}), 1);
  // Over HTTP the failure is a 503 with Retry-After; the same batch later goes in whole.
  RunningCollector collector(store);
  // The good event comes first, so it has been inserted by the time the second one fails.
  const std::string poisoned = batchBody({designEvent("b-1"), designEvent("poison")});
  const auto res = collector.postSigned(poisoned);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_FALSE(res->get_header_value("Retry-After").empty());
  EXPECT_EQ(res->body.find(file.string()), std::string::npos) << "the answer names no server path";
  EXPECT_EQ(store.eventCount({}), 1);
  // All three count as new, which they could not if "b-1" or "b-2" had left its id behind in a
  // failed attempt. The trigger is still in place but matches only the id "poison".
  EXPECT_EQ(store.store(batchOf({"b-1", "b-2", "b-3"})).size(), 3u);
}

TEST(SqliteEventStore, LeavesTheFileInWalMode) {
  ScratchDir dir;
  const auto file = dir.path() / "events.db";
  SqliteEventStore store(file);
  store.store(batchOf({"w-1"}));
  // WAL mode is recorded in the file itself, so a separate connection sees it.
  SQLite::Database db(file);
  EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
  // SQLite removes this file when the last connection closes, so the check has to come while the
  // store is open.
  EXPECT_TRUE(std::filesystem::exists(file.string() + "-wal"));
}

}  // namespace
}  // namespace tc::collector::test
