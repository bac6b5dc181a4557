// Runs sent to a real leaderboard server are ridden again by the game's own build: a real time
// trial the autopilot rode is ranked, and every kind of doctored or foreign run is rejected with
// its reason and never shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "support/ChildProcess.h"
#include "tests/collector/CollectorTestSupport.h"
#include "tests/collector/LeaderboardTestSupport.h"

namespace tc::collector::test {
namespace {

namespace fs = std::filesystem;

/// A copy of the game's content with one file changed: runs ridden on it carry another hash.
std::string otherContent(const fs::path& dir) {
  fs::copy(contentPath(), dir, fs::copy_options::recursive);
  std::ofstream(dir / "materials.json", std::ios::app) << "\n";
  return dir.string();
}

/// The replay with the steer of its middle riding step changed (tools/replay.py flip).
std::string flipped(const fs::path& dir, const std::string& replay) {
  std::ofstream(dir / "in.tcr", std::ios::binary) << replay;
  const pid_t pid =
      tc::test::spawnToFile({"/usr/bin/python3", std::string(TC_SOURCE_DIR) + "/tools/replay.py", "flip",
                             (dir / "in.tcr").string(), (dir / "out.tcr").string()},
                            (dir / "flip.txt").string(), O_WRONLY | O_CREAT | O_TRUNC);
  if (pid <= 0 || tc::test::reap(pid) != 0) return {};
  std::ifstream in(dir / "out.tcr", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LeaderboardVerification, DoctoredAndForeignRunsAreRejectedWithTheirReasonAndNeverRanked) {
  ScratchDir dir;
  std::string why;
  const std::string real = recordTrial(dir.path() / "game", contentPath(), why);
  ASSERT_TRUE(why.empty()) << why;
  const std::string foreign = recordTrial(dir.path() / "other-game", otherContent(dir.path() / "other"), why);
  ASSERT_TRUE(why.empty()) << why;
  const std::uint32_t clock = replayClock(real);
  ASSERT_GT(clock, 100u);
  const std::string flip = flipped(dir.path(), real);
  ASSERT_FALSE(flip.empty());

  LeaderboardProcess lb(dir.path() / "lb", (dir.path() / "lb.db").string(), "one",
                        {"--workers", "3", "--runs-per-install", "0", "--requests-per-address", "0"});
  ASSERT_NE(lb.port(), 0) << lb.process().errors();

  struct Case {
    const char* what;
    board::Submission run;
    int status;          ///< the answer to the submission
    const char* reason;  ///< its reason once settled; nullptr: verified
  };
  auto run = [&](const char* id, const std::string& replay) {
    return trialRun(replay, id, std::string("i-") + id);
  };
  board::Submission editedTime = run("edited-time", withClock(real, clock - 50));
  board::Submission claimedFaster = run("claimed-faster", real);
  claimedFaster.clockSteps = clock - 1;
  board::Submission otherVersion = run("other-version", real);
  otherVersion.buildVersion = "test-0";
  std::string padded = real;
  padded.resize(board::kMaxReplayBytes + 16 * 1024, '\0');
  const std::vector<Case> cases = {
      {"as ridden", run("real", real), 202, nullptr},
      {"one input step changed", run("flipped", flip), 202, board::reason::kTampered},
      {"its recorded time edited", editedTime, 202, board::reason::kTampered},
      {"a faster time claimed than ridden", claimedFaster, 202, board::reason::kTampered},
      {"ridden on other content", run("foreign", foreign), 202, board::reason::kOtherContent},
      {"cut short", run("cut", real.substr(0, real.size() / 2)), 202, board::reason::kDamaged},
      {"of a version no verifier rides", otherVersion, 202, board::reason::kOtherVersion},
      {"over the size cap", run("too-large", padded), 413, nullptr},
  };
  std::vector<std::string> settled;
  for (const Case& c : cases) {
    const Answer a = lb.submit(c.run);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body;
    if (c.status == 202) settled.push_back(c.run.id);
  }
  // A bad name is refused at once, for good.
  board::Submission badName = run("bad-name", real);
  badName.name = "<b>x</b>";
  const std::string body = board::encodeSubmission(badName);
  const Answer refusedName = lb.post(body);
  EXPECT_EQ(refusedName.status, 400);
  EXPECT_NE(refusedName.body.find("bad_name"), std::string::npos) << refusedName.body;

  ASSERT_TRUE(lb.waitSettled(settled, std::chrono::seconds(120))) << lb.process().errors();
  for (const Case& c : cases) {
    const board::RunStatus s = lb.status(c.run.id);
    if (c.status != 202) {
      EXPECT_EQ(lb.get(std::string(board::kRunsPath) + "/" + c.run.id).status, 404) << c.what;
      continue;
    }
    if (!c.reason) {
      EXPECT_EQ(s.state, board::RunState::Verified) << c.what << ": " << s.reason;
      EXPECT_EQ(s.rank, 1) << c.what;
    } else {
      EXPECT_EQ(s.state, board::RunState::Rejected) << c.what;
      EXPECT_EQ(s.reason, c.reason) << c.what;
    }
  }

  // Only the run as ridden is on the board, in the records, and has the ghost.
  board::Board b;
  std::string problem;
  const Answer boardAnswer = lb.get(std::string(board::kBoardPath) + "?level=1&bike=1&install=i-real");
  ASSERT_TRUE(board::decodeBoard(boardAnswer.body, b, problem)) << problem << ": " << boardAnswer.body;
  ASSERT_EQ(b.top.size(), 1u);
  EXPECT_EQ(b.top[0].run, "real");
  EXPECT_EQ(b.top[0].clockSteps, clock);
  ASSERT_TRUE(b.own.has_value());
  EXPECT_EQ(b.own->rank, 1);
  std::vector<board::Entry> records;
  ASSERT_TRUE(board::decodeRecords(lb.get(board::kRecordsPath).body, records, problem)) << problem;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].run, "real");
  board::Ghost g;
  ASSERT_TRUE(board::decodeGhost(lb.get(std::string(board::kGhostPath) + "?level=1&bike=1").body, g, problem))
      << problem;
  EXPECT_EQ(g.entry.run, "real");
  // The ghost the server rode is the one the player's own game kept of the run.
  std::ifstream own(dir.path() / "game" / "replays" / "tt-01-bike-1.ghost", std::ios::binary);
  EXPECT_EQ(g.track, std::string(std::istreambuf_iterator<char>(own), {}));
  EXPECT_EQ(lb.get(std::string(board::kGhostPath) + "?level=2&bike=1").status, 404);

  // Sent again, a run keeps its verdict: nothing is ridden twice.
  const Answer again = lb.submit(cases[1].run);
  EXPECT_EQ(again.status, 200);
  EXPECT_NE(again.body.find("rejected"), std::string::npos) << again.body;
}

TEST(LeaderboardVerification, RateLimitsAnswer429WithRetryAfter) {
  ScratchDir dir;
  LeaderboardProcess lb(dir.path() / "lb", (dir.path() / "lb.db").string(), "one",
                        {"--runs-per-install", "2", "--requests-per-address", "0"});
  ASSERT_NE(lb.port(), 0) << lb.process().errors();
  // Not replays: rejected as damaged at once, but counted against the install all the same.
  std::vector<Answer> answers;
  for (int i = 0; i < 3; ++i) answers.push_back(lb.submit(trialRun("junk", "r" + std::to_string(i), "one")));
  EXPECT_EQ(answers[0].status, 202);
  EXPECT_EQ(answers[1].status, 202);
  EXPECT_EQ(answers[2].status, 429);
  const int wait = answers[2].retryAfter.empty() ? 0 : std::stoi(answers[2].retryAfter);
  EXPECT_TRUE(wait >= 1 && wait <= 61) << "Retry-After: " << answers[2].retryAfter;
  EXPECT_EQ(lb.submit(trialRun("junk", "r9", "two")).status, 202) << "another install has its own count";
  // Unsigned or unknown: refused before anything is read.
  httplib::Client c("127.0.0.1", lb.port());
  const std::string body = board::encodeSubmission(trialRun("junk", "r5", "three"));
  EXPECT_EQ(
      c.Post(board::kRunsPath, signedHeaders(body, kGameKey, "wrong"), body, "application/json")->status,
      401);
  EXPECT_EQ(c.Get(board::kRecordsPath)->status, 401);
}

}  // namespace
}  // namespace tc::collector::test

namespace tc::collector::test {
namespace {

TEST(LeaderboardVerification, AServerStoppingMidVerificationGivesTheRunBackForItsNextStart) {
  ScratchDir dir;
  std::string why;
  const std::string real = recordTrial(dir.path() / "game", contentPath(), why);
  ASSERT_TRUE(why.empty()) << why;
  // A verifier that never finishes (but hashes content as the game does).
  const fs::path stuck = dir.path() / "stuck.sh";
  std::ofstream(stuck) << "#!/bin/sh\n[ \"$1\" = --content-hash ] && exec " << gamePath()
                       << " \"$@\"\nsleep 120\n";
  fs::permissions(stuck, fs::perms::owner_all);
  const std::string db = (dir.path() / "lb.db").string();
  const auto t0 = std::chrono::steady_clock::now();
  {
    LeaderboardProcess lb(dir.path() / "a", db, "a",
                          {"--verifier", "test-1=" + stuck.string(), "--verify-seconds", "100"});
    ASSERT_NE(lb.port(), 0) << lb.process().errors();
    ASSERT_EQ(lb.submit(trialRun(real, "run", "one")).status, 202);
    while (lb.status("run").state != board::RunState::Verifying &&
           std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(lb.status("run").state, board::RunState::Verifying);
    lb.process().signal(SIGTERM);
    EXPECT_EQ(lb.process().wait(), 0) << lb.process().errors();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30))
      << "the stop waited for the verifier";
  // Started again, the run is verified at once, not after its lease (130 s).
  LeaderboardProcess lb(dir.path() / "b", db, "b");
  ASSERT_NE(lb.port(), 0) << lb.process().errors();
  ASSERT_TRUE(lb.waitSettled({"run"}, std::chrono::seconds(60))) << lb.process().errors();
  EXPECT_EQ(lb.status("run").state, board::RunState::Verified);
}

}  // namespace
}  // namespace tc::collector::test
