// Running a collector: its version, a database file only its owner can read, a health check on
// both listeners that follows the database, and the retention setting.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "collector/SqliteEventStore.h"
#include "tests/collector/CollectorProcess.h"
#include "tests/collector/CollectorTestSupport.h"
#include "tests/collector/PostgresServer.h"

namespace tc::collector::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Returns the nine permission bits, or 0 if stat fails, so a missing file also fails a comparison
// with 0600.
unsigned modeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777u : 0u;
}

// Returns the HTTP status, or -1 when no answer came, so a dead listener cannot be mistaken for
// one that reports 503.
int health(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(5);
  const auto res = c.Get("/healthz");
  return res ? res->status : -1;
}

// A running collector with one game key. The ScratchDir is not kept here, but it holds the key
// file and the stderr file, so the caller must declare it first and let it outlive this object.
struct Collector {
  Collector(ScratchDir& dir, const std::string& db, std::vector<std::string> more = {}) {
    // The temporary stream is closed at the end of the statement, so the key file is complete
    // before the process starts.
    std::ofstream(dir.path() / "keys.json") << R"({"tc-test-game": "s"})";
    // The dashboard port is chosen up front because waitForPort() returns just one port. The
    // upload listener can ask for port 0, since its real port is read back from the output.
    dashboardPort = freePort();
    std::vector<std::string> args = {"--db",
                                     db,
                                     "--keys",
                                     (dir.path() / "keys.json").string(),
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--dashboard-token",
                                     "t",
                                     "--dashboard-listen",
                                     "127.0.0.1:" + std::to_string(dashboardPort)};
    args.insert(args.end(), more.begin(), more.end());
    process = std::make_unique<CollectorProcess>(args, dir.path() / "collector.txt");
    // 0 stands for a collector that did not report a port; tests check for it before they send
    // anything.
    port = process->waitForPort().value_or(0);
  }
  // Signs with "s", the secret written to keys.json, and returns the status or -1 when there was
  // no answer.
  int post(const std::string& prefix) {
    httplib::Client client("127.0.0.1", port);
    const std::string body = designBatch(prefix, 3);
    const auto res = client.Post(sdk::wire::kCollectPath, signedHeaders(body, "tc-test-game", "s"), body,
                                 sdk::wire::kContentType);
    return res ? res->status : -1;
  }
  std::unique_ptr<CollectorProcess> process;
  int port = 0, dashboardPort = 0;
};

TEST(CollectorOperations, PrintsItsVersion) {
  FILE* out = ::popen((collectorPath() + " --version").c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[256] = {};
  // fgets keeps the line end, which is why the expected text below ends in a newline.
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_EQ(::pclose(out), 0);
  EXPECT_EQ(std::string(line), std::string("throttle-collector ") + TC_VERSION + "\n");
}

// The file holds every player's events: neither it nor its WAL is readable by anyone else, also
// when the umask would allow it and when an older collector left the file world-readable.
TEST(CollectorOperations, TheSqliteFileAndItsWalAreTheOwnersOnly) {
  ScratchDir dir;
  // The child inherits this umask, under which files are commonly created as 0644. A mode of 0600
  // therefore has to come from the collector itself. The former value is put back at the end.
  const mode_t before = ::umask(022);
  const fs::path fresh = dir.path() / "fresh.db", old = dir.path() / "old.db";
  { std::ofstream(old) << ""; }
  ::chmod(old.c_str(), 0644);
  for (const fs::path& db : {fresh, old}) {
    Collector c(dir, db.string());
    ASSERT_NE(c.port, 0) << c.process->errors();
    // The upload comes before the mode checks because a write brings the -wal and -shm files into
    // being. They are checked while the process runs, since SQLite normally removes them when the
    // last connection closes.
    EXPECT_EQ(c.post(db.stem().string() + "-"), 200);
    EXPECT_EQ(modeOf(db), 0600u) << db;
    ASSERT_TRUE(fs::exists(db.string() + "-wal"));
    EXPECT_EQ(modeOf(db.string() + "-wal"), 0600u);
    EXPECT_EQ(modeOf(db.string() + "-shm"), 0600u);
    c.process->signal(SIGTERM);
    // Exit status 0 shows that SIGTERM was handled; a process killed by it would give 128 + 15 =
    // 143.
    EXPECT_EQ(c.process->wait(), 0);
  }
  ::umask(before);
}

TEST(CollectorOperations, HealthFollowsTheDatabaseOnBothListeners) {
  auto server = tc::test::PostgresServer::startNew(false);
  if (!server) GTEST_SKIP() << tc::test::PostgresServer::unavailableReason();
  ScratchDir dir;
  Collector c(dir, server->createDatabase());
  ASSERT_NE(c.port, 0) << c.process->errors();
  EXPECT_EQ(health(c.port), 200);
  EXPECT_EQ(health(c.dashboardPort), 200);
  // Only the database goes away. The collector keeps running, so both listeners must still answer,
  // now with 503, and an upload must not be acknowledged.
  server->stop();
  EXPECT_EQ(health(c.port), 503);
  EXPECT_EQ(health(c.dashboardPort), 503);
  EXPECT_EQ(c.post("down-"), 503);
  c.process->signal(SIGTERM);
  EXPECT_EQ(c.process->wait(), 0);
}

// Raw events older than the setting go while the collector serves; new ones stay.
TEST(CollectorOperations, KeepDaysDeletesOldRawEventsWhileServing) {
  ScratchDir dir;
  const fs::path db = dir.path() / "events.db";
  {
    // The inner scope closes this store before the collector opens the same file.
    SqliteEventStore store(db);
    StoredBatch old{kGameKey, 1000, {}};  // received in 1970
    for (int i = 0; i < 12000; ++i) {
      StoredEvent e;
      // Assigns only the wire::Event part of the stored event; the fields StoredEvent adds are set
      // separately.
      static_cast<sdk::wire::Event&>(e) = designEvent("old-" + std::to_string(i));
      e.json = "{}";
      old.events.push_back(e);
    }
    store.store(old);
  }
  Collector c(dir, db.string(), {"--keep-days", "30"});
  ASSERT_NE(c.port, 0) << c.process->errors();
  EXPECT_EQ(c.post("new-"), 200);
  SqliteEventStore reader(db);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Deletion runs in the other process, so the count is polled through a second connection. It
  // should fall to the 3 events just posted; after 30 s the loop gives up and the check below
  // reports the count.
  while (reader.eventCount({}) != 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(reader.eventCount({}), 3);
  c.process->signal(SIGTERM);
  EXPECT_EQ(c.process->wait(), 0);
  // The messages are read after the process has ended, so the whole of its stderr is in the file.
  EXPECT_NE(c.process->errors().find("deleted 12000 events older than 30 days"), std::string::npos)
      << c.process->errors();
}

}  // namespace
}  // namespace tc::collector::test
