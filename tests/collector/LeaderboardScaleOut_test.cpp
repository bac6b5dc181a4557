// Two leaderboard servers share one PostgreSQL database's verification jobs; one is killed in the
// middle of its verifications, and every run still gets exactly one verdict.
#include <gtest/gtest.h>
#include <signal.h>

#include <pqxx/pqxx>
#include <set>
#include <thread>

#include "tests/collector/CollectorTestSupport.h"
#include "tests/collector/LeaderboardTestSupport.h"
#include "tests/collector/PostgresServer.h"

namespace tc::collector::test {
namespace {

std::int64_t count(const std::string& url, const std::string& sql) {
  pqxx::connection c(url);
  pqxx::work tx(c);
  return tx.exec(sql)[0][0].as<std::int64_t>();
}

TEST(LeaderboardScaleOut, TwoServersOneKilledMidwayEveryRunVerifiedExactlyOnce) {
  tc::test::PostgresServer* pg = tc::test::PostgresServer::shared();
  if (!pg) GTEST_SKIP() << tc::test::PostgresServer::unavailableReason();
  const std::string url = pg->createDatabase();
  ScratchDir dir;
  std::string why;
  const std::string replay = recordTrial(dir.path() / "game", contentPath(), why);
  ASSERT_TRUE(why.empty()) << why;

  // A lease just over the time limit, so that the killed server's jobs come round again within the
  // test; the limit is generous for a sanitizer build on a loaded machine (a verification running
  // out of it would be a verdict, but not the one this test is about).
  const std::vector<std::string> args = {
      "--workers",          "3", "--verify-seconds",       "40", "--lease-seconds", "45",
      "--runs-per-install", "0", "--requests-per-address", "0"};
  LeaderboardProcess one(dir.path() / "one", url, "one", args);
  LeaderboardProcess two(dir.path() / "two", url, "two", args);
  ASSERT_NE(one.port(), 0) << one.process().errors();
  ASSERT_NE(two.port(), 0) << two.process().errors();

  constexpr int kRuns = 200;
  std::vector<std::string> ids;
  for (int i = 0; i < kRuns; ++i) {
    ids.push_back("run-" + std::to_string(i));
    const LeaderboardProcess& to = i % 2 ? two : one;
    const Answer a = to.submit(trialRun(replay, ids.back(), "install-" + std::to_string(i % 40)));
    ASSERT_EQ(a.status, 202) << a.body;
  }

  // Killed while verifying: the jobs it holds are left claimed until their lease runs out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(500);
  while (count(url, "SELECT COUNT(*) FROM lb_runs WHERE verifications > 0") < kRuns / 3 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::set<std::string> held;
  {
    pqxx::connection c(url);
    pqxx::work tx(c);
    for (const auto& row : tx.exec("SELECT run_id FROM lb_jobs WHERE owner = 'one'"))
      held.insert(row[0].as<std::string>());
  }
  one.process().signal(SIGKILL);
  one.process().wait();
  EXPECT_FALSE(held.empty()) << "server one held no job when it was killed";

  ASSERT_TRUE(two.waitSettled(ids, std::chrono::seconds(540))) << two.process().errors();
  pqxx::connection c(url);
  pqxx::work tx(c);
  EXPECT_EQ(tx.exec("SELECT COUNT(*) FROM lb_jobs")[0][0].as<int>(), 0) << "jobs left";
  const pqxx::result runs =
      tx.exec("SELECT id, state, verifications, verified_by, reason, detail FROM lb_runs ORDER BY id");
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(kRuns)) << "runs lost";
  std::set<std::string> by;
  for (const auto& row : runs) {
    const std::string id = row[0].as<std::string>();
    EXPECT_EQ(row[1].as<std::string>(), "verified")
        << id << ": " << row[4].as<std::string>("") << ": " << row[5].as<std::string>("");
    EXPECT_EQ(row[2].as<int>(), 1) << id << " got " << row[2].as<int>() << " verdicts";
    by.insert(row[3].as<std::string>());
    if (held.count(id)) {
      // Whatever the killed server had claimed but not finished was verified by the other.
      const bool finishedBeforeKill = row[3].as<std::string>() == "one";
      EXPECT_TRUE(finishedBeforeKill || row[3].as<std::string>() == "two") << id;
    }
  }
  EXPECT_EQ(by, (std::set<std::string>{"one", "two"}));
  int reclaimed = 0;
  for (const auto& row : runs)
    if (held.count(row[0].as<std::string>()) && row[3].as<std::string>() == "two") ++reclaimed;
  EXPECT_GT(reclaimed, 0) << "no job of the killed server was claimed again";
  // The board ranks each install's best once: 40 installs, one time.
  board::Board b;
  std::string problem;
  ASSERT_TRUE(
      board::decodeBoard(two.get(std::string(board::kBoardPath) + "?level=1&bike=1").body, b, problem))
      << problem;
  EXPECT_EQ(b.top.size(), 40u);
}

}  // namespace
}  // namespace tc::collector::test
