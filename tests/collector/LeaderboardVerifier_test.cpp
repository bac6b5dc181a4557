// The verifier's worker process: bounded in time (killed with everything it started), in memory
// and environment, in a folder of its own that is gone afterwards; and the verdict drawn from
// what it reports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "collector/leaderboard/VerifierPool.h"
#include "collector/leaderboard/VerifierProcess.h"
#include "tests/collector/CollectorTestSupport.h"
#include "tests/collector/LeaderboardTestSupport.h"

namespace tc::collector::test {
namespace {

namespace fs = std::filesystem;
using leaderboard::Job;
using leaderboard::VerifierPool;
using leaderboard::VerifierProcess;

// A file that cannot be opened gives an empty string, which running() reads as a process that is
// gone.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

/// Gone, or a zombie no one reaped yet: not running.
bool running(const std::string& pid) {
  const std::string stat = slurp("/proc/" + pid + "/stat");
  if (stat.empty()) return false;
  // The second field is the program's name in parentheses and may itself hold spaces or ')', so
  // the last ')' marks its end. In "812 (sh) S 1" that is index 7, and the state letter stands two
  // further on, at 9.
  const auto close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

/// Whether `pid` is still running 2 s on: a SIGKILL is delivered when the killed process is next
/// scheduled, which on a loaded machine is not at once.
bool stillRunning(const std::string& pid) {
  // 200 polls of 10 ms make up the 2 s; a process that ends sooner ends the wait at once.
  for (int i = 0; i < 200 && running(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return running(pid);
}

fs::path script(const fs::path& dir, const std::string& body) {
  const fs::path p = dir / "verifier.sh";
  // The temporary stream closes the file at the end of this statement. It must be closed before
  // the script is run, since Linux refuses to execute a file still open for writing.
  std::ofstream(p) << "#!/bin/sh\n" << body;
  ::chmod(p.c_str(), 0700);
  return p;
}

/// `key=value` from what a verifier printed; empty when it did not print it.
std::string said(const std::string& log, const std::string& key) {
  // The first match counts, even inside a longer word, so a key must not be the tail of one
  // printed before it.
  const auto at = log.find(key + "=");
  if (at == std::string::npos) return {};
  const auto from = at + key.size() + 1;
  // The value ends at the next space or newline: "as=262144 pwd=/x" gives 262144 for "as". With
  // neither left in the log, the count is huge and substr cuts it at the end of the text.
  return log.substr(from, log.find_first_of(" \n", from) - from);
}

TEST(LeaderboardVerifier, AVerificationOverItsTimeIsKilledWithWhatItStartedAndWritesInItsFolderOnly) {
  ScratchDir dir;
  const fs::path outside = dir.path() / "outside", work = dir.path() / "work";
  fs::create_directories(outside);
  fs::create_directories(work);
  ::setenv("TC_LEAK_CHECK", "a secret of the server", 1);
  // It tells what it found on its output (the outcome's detail keeps the end of it).
  const fs::path exe =
      script(dir.path(),
             "sleep 60 &\n(echo x > " + outside.string() +
                 "/escaped) 2>/dev/null && e=yes || e=no\n"
                 "echo x > mine && m=yes || m=no\n"
                 "echo pid=$$ child=$! as=$(ulimit -v) pwd=$(pwd) home=$HOME leak=${TC_LEAK_CHECK:-none} "
                 "outside=$e inside=$m\nwait\n");
  leaderboard::VerifierLimits limits;
  // The script waits for a child that sleeps 60 s, so within this test only the time limit can end
  // it.
  limits.time = std::chrono::milliseconds(1000);
  limits.memoryBytes = 256ull << 20;
  const VerifierProcess::Outcome o =
      VerifierProcess::run(exe.string(), "/nonexistent", "replay", limits, work);
  ::unsetenv("TC_LEAK_CHECK");
  EXPECT_EQ(o.end, VerifierProcess::End::OverLimit) << o.detail;
  // Well above the 1 s limit to allow for a busy machine, yet far below the 60 s the script would
  // take if nobody killed it.
  EXPECT_LT(o.seconds, 5.0);
  // Without a pid the next check would read /proc//stat, the system-wide file, find no ')' in it
  // and pass without having looked at a process.
  ASSERT_FALSE(said(o.detail, "pid").empty()) << o.detail;
  EXPECT_FALSE(stillRunning(said(o.detail, "pid")));
  EXPECT_FALSE(stillRunning(said(o.detail, "child"))) << "what the verifier started outlived it";
  // The shell reports its address-space limit in KiB: 256 << 20 bytes are 262144 of them.
  EXPECT_EQ(said(o.detail, "as"), std::to_string(256 * 1024));
  EXPECT_EQ(said(o.detail, "leak"), "none") << "the server's environment reached the verifier";
  // The folder is known only from what the script printed, as it no longer exists once run() has
  // returned.
  const fs::path own = said(o.detail, "pwd");
  EXPECT_EQ(own.parent_path(), work);
  EXPECT_EQ(said(o.detail, "home"), own.string());
  EXPECT_EQ(said(o.detail, "inside"), "yes");
  // Keeping writes inside the folder needs the sandbox; where it is not in force, the write
  // outside may succeed and is not checked.
  if (VerifierProcess::sandboxed()) {
    EXPECT_EQ(said(o.detail, "outside"), "no");
    EXPECT_FALSE(fs::exists(outside / "escaped")) << "it wrote outside its folder";
  }
  EXPECT_FALSE(fs::exists(own)) << "its folder was left behind";
}

TEST(LeaderboardVerifier, TheGameOverItsMemoryIsRejectedAsTooSlowAndWithinItRidesTheRun) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space bound";
#endif
  ScratchDir dir;
  std::string why;
  const std::string replay = recordTrial(dir.path() / "game", contentPath(), why);
  ASSERT_TRUE(why.empty()) << why;
  Job job;
  job.level = 1;
  job.bike = 1;
  // The claim is taken from the replay itself, so a correct replay must be verified and a refusal
  // cannot come from a mismatch in time.
  job.claimedSteps = replayClock(replay);
  leaderboard::VerifierLimits limits;
  const VerifierProcess::Outcome fits =
      VerifierProcess::run(gamePath(), contentPath(), replay, limits, dir.path());
  EXPECT_TRUE(VerifierPool::judge(job, fits).verified) << fits.detail;
  EXPECT_FALSE(fits.ghost.empty());
  // The memory limit is the one thing changed between the two runs, so the different verdict comes
  // from it alone.
  limits.memoryBytes = 64ull << 20;
  const VerifierProcess::Outcome starved =
      VerifierProcess::run(gamePath(), contentPath(), replay, limits, dir.path());
  EXPECT_EQ(VerifierPool::judge(job, starved).reason, "too_slow") << starved.detail;
}

TEST(LeaderboardVerifier, TheReportIsReadAndAVerdictDrawnFromItAgainstTheClaim) {
  ScratchDir dir;
  const fs::path exe =
      script(dir.path(),
             "while [ $# -gt 0 ]; do [ \"$1\" = --verify-report ] && r=$2; shift; done\n"
             "cat > \"$r\" <<EOF\n{\"verified\":true,\"code\":\"verified\",\"level\":3,\"rider\":2,"
             "\"mode\":\"time_trial\",\"result\":\"complete\",\"clock_steps\":1234,\"fixed_step\":0.02}\n"
             "EOF\n");
  const VerifierProcess::Outcome o = VerifierProcess::run(exe.string(), "/c", "replay", {}, dir.path());
  ASSERT_EQ(o.end, VerifierProcess::End::Report) << o.detail;
  Job job;
  // The claim agrees with the report in level, bike (the report's "rider") and steps. Each case
  // below then spoils one thing in a copy of that good outcome, which shows that each is checked
  // by itself.
  job.level = 3;
  job.bike = 2;
  job.claimedSteps = 1234;
  EXPECT_TRUE(VerifierPool::judge(job, o).verified);

  struct Case {
    const char* what;
    const char* key;
    nlohmann::json value;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"not verified", "verified", false, "tampered"},
      {"damaged", "code", "damaged", "damaged"},
      {"a campaign run", "mode", "campaign", "out_of_range"},
      {"failed", "result", "failed", "tampered"},
      {"another level", "level", 4, "tampered"},
      {"another bike", "rider", 1, "tampered"},
      {"another time", "clock_steps", 1233, "tampered"},
      {"another fixed step", "fixed_step", 0.01, "other_version"},
  };
  for (const Case& c : cases) {
    VerifierProcess::Outcome edited = o;
    edited.report[c.key] = c.value;
    // The "verified" flag and the code have to agree for the report to be a plausible one, so
    // changing either sets the other to match.
    if (std::string(c.key) == "code") edited.report["verified"] = false;
    if (std::string(c.key) == "verified") edited.report["code"] = "tampered";
    const auto v = VerifierPool::judge(job, edited);
    EXPECT_FALSE(v.verified) << c.what;
    EXPECT_EQ(v.reason, c.reason) << c.what;
  }
  // These outcomes carry no report at all, so the verdict rests on how the process ended.
  VerifierProcess::Outcome killed;
  killed.end = VerifierProcess::End::OverLimit;
  EXPECT_EQ(VerifierPool::judge(job, killed).reason, "too_slow");
  killed.end = VerifierProcess::End::NoReport;
  EXPECT_EQ(VerifierPool::judge(job, killed).reason, "too_slow");
}

}  // namespace
}  // namespace tc::collector::test
