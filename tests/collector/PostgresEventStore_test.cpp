// What only the shared store has to show: several collectors on one database.
#include "collector/PostgresEventStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <pqxx/pqxx>
#include <set>
#include <thread>

#include "collector/Schema.h"
#include "tests/collector/TestDatabase.h"

namespace tc::collector {
namespace {

// The same count and prefix give the same ids, so calling this twice builds a resend of one batch,
// not new events.
StoredBatch batchOf(int events, const std::string& prefix = "ev") {
  StoredBatch b{"game", 1798070400, {}};
  for (int i = 0; i < events; ++i) {
    StoredEvent e;
    e.id = prefix + std::to_string(i);
    e.sessionId = "s";
    e.category = "design";
    e.clientTs = 1798070400;
    e.eventId = "Id:" + std::to_string(i);
    e.json = "{}";
    b.events.push_back(e);
  }
  return b;
}

class PostgresStore : public testing::Test {
 protected:
  void SetUp() override { TC_REQUIRE_DATABASE(db_); }
  test::TestDatabase db_{test::StoreKind::Postgres};
};

// Two collector instances (each its own store and connections) receive the same uploads at
// once, as a retrying client behind a load balancer causes: every event is kept once, and across
// all the answers each event was reported new exactly once. Half the uploads come in the
// opposite order, so the two transactions also wait on each other's rows (a deadlock the store
// must retry, not report).
TEST_F(PostgresStore, TwoCollectorsReceivingTheSameBatchStoreItOnce) {
  PostgresEventStore a(db_.url()), b(db_.url());
  const StoredBatch forward = batchOf(50);
  StoredBatch backward = forward;
  std::reverse(backward.events.begin(), backward.events.end());

  // Eight threads with five rounds make 40 uploads of 50 events, 2000 in all, of which only 50 may
  // be reported new.
  constexpr int kThreadsPerCollector = 4, kRounds = 5;
  std::mutex m;
  // A multiset keeps repeats, so an id reported new by two uploads shows up as a count of 2; a set
  // would hide it.
  std::multiset<std::string> reportedNew;
  std::vector<std::string> errors;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2 * kThreadsPerCollector; ++t) {
    threads.emplace_back([&, t] {
      // The lowest bit of t picks the collector and the next one the order: t = 0 and 1 send
      // forward to b and a, t = 2 and 3 send backward to b and a. Both collectors thus get both
      // orders.
      PostgresEventStore& store = t % 2 ? a : b;
      for (int r = 0; r < kRounds; ++r) {
        try {
          const auto added = store.store((t / 2) % 2 ? backward : forward);
          // Locked only after the upload has returned; holding the lock during store would run the
          // uploads one by one and no conflict could arise.
          std::lock_guard lk(m);
          reportedNew.insert(added.begin(), added.end());
        } catch (const std::exception& e) {
          std::lock_guard lk(m);
          // An exception leaving a thread function would end the whole process, so it is kept and
          // checked after the join.
          errors.push_back(e.what());
        }
      }
    });
  }
  for (auto& t : threads) t.join();

  // The message is evaluated only when the check fails, so front is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(a.eventCount({}), 50);
  EXPECT_EQ(b.eventCount({"game"}), 50);
  EXPECT_EQ(reportedNew.size(), 50u);
  for (const auto& e : forward.events) EXPECT_EQ(reportedNew.count(e.id), 1u) << e.id;
}

// The constructor migrates, so six of them race on one empty database. A migration run twice would
// show as an exception or as a second row in schema_version, which must hold exactly one.
TEST_F(PostgresStore, InstancesStartingTogetherMigrateTheEmptyDatabaseOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      try {
        PostgresEventStore s(db_.url());
      } catch (const std::exception& e) {
        ++failures;
        ADD_FAILURE() << e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  PostgresEventStore s(db_.url());
  EXPECT_EQ(s.schemaVersion(), latestSchemaVersion());
  pqxx::connection c(db_.url());
  pqxx::read_transaction tx(c);
  EXPECT_EQ(tx.exec("SELECT COUNT(*) FROM schema_version")[0][0].as<int>(), 1);
}

TEST_F(PostgresStore, OlderSchemaIsMigratedKeepingItsEventsAndNewerIsRefusedUntouched) {
  PostgresEventStore::createAtVersion(db_.url(), 1);
  {
    pqxx::connection c(db_.url());
    pqxx::work tx(c);
    // Written with plain SQL, since opening a PostgresEventStore here would already migrate the
    // database and leave nothing old to test.
    tx.exec(
        "INSERT INTO events (game_key, id, session_id, category, client_ts, received_at, body)"
        " VALUES ('game', 'old', 's', 'design', 0, 0, '{}')");
    tx.commit();
  }
  {
    PostgresEventStore s(db_.url());
    EXPECT_EQ(s.schemaVersion(), latestSchemaVersion());
    EXPECT_EQ(s.eventCount({}), 1);
  }
  {
    pqxx::connection c(db_.url());
    pqxx::work tx(c);
    // One above the newest version this code knows, so the test stays valid when schema versions
    // are added.
    tx.exec("UPDATE schema_version SET version = " + std::to_string(latestSchemaVersion() + 1));
    tx.commit();
  }
  try {
    PostgresEventStore s(db_.url());
    FAIL() << "a newer schema was opened";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
  pqxx::connection c(db_.url());
  pqxx::read_transaction tx(c);
  // Read over a plain connection, as the store refuses to open: the old event must have survived
  // the refusal.
  EXPECT_EQ(tx.exec("SELECT COUNT(*) FROM events")[0][0].as<int>(), 1);
}

TEST(PostgresStoreAddress, AnUnreachableServerIsAStoreErrorWithoutThePassword) {
  try {
    // The host is a socket folder that does not exist, so no server can answer, and the timeout
    // limits the wait to two seconds.
    PostgresEventStore s(
        "postgresql://tc:hunter2secret@/events?host=/nonexistent-tc-folder&connect_timeout=2");
    FAIL() << "opened a database that is not there";
  } catch (const StoreError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("unreachable"), std::string::npos) << what;
    EXPECT_EQ(what.find("hunter2secret"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace tc::collector
