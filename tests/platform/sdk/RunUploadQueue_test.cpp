// The leaderboard's queue keeps a run until the server has answered for it: only a whole 2xx that
// names the run, or a refusal for good (400/401/413), lets it go; every other answer keeps it on
// disk and retries it, no sooner than a Retry-After asks.
#include "platform/sdk/RunUploadQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/sdk/AnalyticsTestSupport.h"
#include "platform/wire/AnalyticsWire.h"
#include "platform/wire/LeaderboardWire.h"
#include "support/HttpTestServer.h"
#include "support/LoopbackServer.h"

namespace tc::sdk {
namespace {

using namespace std::chrono_literals;
using tc::test::HttpTestServer;
using tc::test::LoopbackServer;
using test::kGameKey;
using test::kSecret;
using test::TempDir;
using test::waitUntil;
namespace board = wire::board;

// Also the stem of the stored file: the tests look for this id followed by ".run" in the queue
// folder.
constexpr char kId[] = "1700000000000-abcdef";

board::Submission sampleRun(const std::string& id = kId) {
  board::Submission s;
  s.id = id;
  s.installId = "0123456789abcdef0123456789abcdef";
  s.name = "Rider_1";
  s.buildVersion = "1.0.0";
  s.level = 3;
  s.bike = 2;
  s.clockSteps = 4321;
  // The explicit 10 keeps the NUL and the byte after it; with the 300 filler bytes the replay is
  // 310 bytes long.
  s.replay = std::string("TCREPLAY\0\x02", 10) + std::string(300, 'x');
  return s;
}

// A status that names the run, which is what the queue needs to see in a 2xx body before it lets
// the run go.
std::string statusBody(const std::string& id) {
  board::RunStatus st;
  st.id = id;
  return board::encodeRunStatus(st);
}

// The final line break ends the headers, so each line passed in extra must bring its own \r\n.
std::string head(int status, const std::string& extra = {}) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n" + extra + "\r\n";
}

// One server behaviour and what the queue must do with the run. delivered is looked at only when
// dropped is set, and retryAfterSeconds only when it is not.
struct Answer {
  const char* name;
  LoopbackServer::Handler handler;  ///< null: nobody listens
  bool dropped;                     ///< the run leaves the queue
  bool delivered;
  int retryAfterSeconds = 0;  ///< the second try waits at least this long
};

class RunUploadQueueAnswers : public ::testing::TestWithParam<Answer> {};

TEST_P(RunUploadQueueAnswers, KeepsTheRunUntilTheServerHasAnsweredForIt) {
  const Answer& a = GetParam();
  LoopbackServer server;
  server.route(
      board::kRunsPath, a.handler ? a.handler : [](LoopbackServer::Connection&) {});
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  // Stopped only after its port was read, so the address is well formed but nobody listens there.
  // That is why the route above can make do with an empty handler.
  if (!a.handler) server.stop();
  TempDir dir;
  const auto queueDir = dir.path() / "queue";
  {
    RunUploadQueue q(queueDir, base, kGameKey, kSecret);
    q.setBackoff(20ms, 40ms);
    q.setTimeouts(500ms, 800ms);
    q.start();
    std::string error;
    ASSERT_TRUE(q.enqueue(sampleRun(), error)) << error;
    EXPECT_TRUE(std::filesystem::exists(queueDir / (std::string(kId) + ".run"))) << "stored before sending";
    if (a.dropped) {
      ASSERT_TRUE(q.waitUntilEmpty(10s));
      const auto outcomes = q.takeOutcomes();
      ASSERT_EQ(outcomes.size(), 1u);
      EXPECT_EQ(outcomes[0].delivered, a.delivered);
      // An outcome is either delivered or refused, never both: a 202 naming the run gives the
      // first, a 400 the second.
      EXPECT_EQ(outcomes[0].refused, !a.delivered);
      EXPECT_FALSE(std::filesystem::exists(queueDir / (std::string(kId) + ".run")));
      // More than three times the longest backoff of 40 ms, so a run wrongly kept for retry would
      // have raised the attempt count by now.
      std::this_thread::sleep_for(150ms);
      EXPECT_EQ(q.attempts(), 1u) << "a run answered for is never sent again";
    } else if (a.retryAfterSeconds) {
      ASSERT_TRUE(waitUntil([&] { return q.attempts() >= 1; }, 10s));
      // For a Retry-After of 2 this sleeps 1700 ms. The 300 ms of slack puts the check before the
      // second try is due, yet far beyond the 40 ms backoff.
      std::this_thread::sleep_for(std::chrono::milliseconds(a.retryAfterSeconds * 1000 - 300));
      EXPECT_EQ(q.attempts(), 1u) << "Retry-After outweighs the 40 ms backoff";
      EXPECT_TRUE(waitUntil([&] { return q.attempts() >= 2; }, 10s)) << "retried once the wait is over";
      EXPECT_EQ(q.pending(), 1u);
    } else {
      // Three attempts show that retrying goes on, not just that a failure is tried once more.
      EXPECT_TRUE(waitUntil([&] { return q.attempts() >= 3; }, 10s)) << "retried with backoff";
      EXPECT_EQ(q.pending(), 1u);
    }
  }
  // The block above has ended, so the first queue is destroyed. The new one is not started and
  // sends nothing here; the check is that the file outlived the one and the opening of the other.
  if (!a.dropped) {
    // Kept on disk: the next sitting's queue sends it.
    RunUploadQueue later(queueDir, base, kGameKey, kSecret);
    EXPECT_TRUE(std::filesystem::exists(queueDir / (std::string(kId) + ".run")));
  }
}

void answer(LoopbackServer::Connection& c, int status, const std::string& body,
            const std::string& extra = {}) {
  c.send(head(status, "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n" + extra) +
         body);
}

// The name of each Answer becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, RunUploadQueueAnswers,
    ::testing::Values(
        Answer{"dead", nullptr, false, false},
        Answer{"server_error", [](auto& c) { answer(c, 500, "{}"); }, false, false},
        Answer{"too_many_retry_after", [](auto& c) { answer(c, 429, "{}", "Retry-After: 2\r\n"); }, false,
               false, 2},
        Answer{"unavailable_retry_after", [](auto& c) { answer(c, 503, "", "Retry-After: 2\r\n"); }, false,
               false, 2},
        Answer{"malformed_400", [](auto& c) { answer(c, 400, R"({"error":"bad_name"})"); }, true, false},
        Answer{"unsigned_401", [](auto& c) { answer(c, 401, "{}"); }, true, false},
        Answer{"too_large_413", [](auto& c) { answer(c, 413, "{}"); }, true, false},
        Answer{"cut_2xx",
               [](auto& c) {
                 // The body is a complete status naming the right run, but the header promises 40
                 // bytes more than are sent. Only the missing bytes can tell the queue that the
                 // answer was cut.
                 const std::string body = statusBody(kId);
                 c.send(head(202, "Content-Length: " + std::to_string(body.size() + 40) + "\r\n") + body);
               },
               false, false},
        Answer{"2xx_other_id", [](auto& c) { answer(c, 202, statusBody("someone-else")); }, false, false},
        Answer{"2xx_not_a_status", [](auto& c) { answer(c, 200, "<html>Sign in</html>"); }, false, false},
        Answer{"taken_in_202", [](auto& c) { answer(c, 202, statusBody(kId)); }, true, true},
        Answer{"known_200", [](auto& c) { answer(c, 200, statusBody(kId)); }, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunUploadQueue, PostsTheRunSignedAndResumesLeftRunsOldestFirst) {
  // Guards ids and allowed, which the handler uses while the test's own thread does too. All three
  // are declared before the server, so they outlive it.
  std::mutex m;
  std::vector<std::string> ids;
  bool allowed = false;
  HttpTestServer server([&](const HttpTestServer::Request& r) {
    HttpTestServer::Response out;
    board::Submission s;
    std::string problem;
    std::lock_guard lk(m);
    // A wrong method, path, key, signature or body gets a 400, which makes the queue drop the run.
    // Its id would then be missing from the final comparison.
    if (r.method != "POST" || r.path != board::kRunsPath || r.header("x-game-key") != kGameKey ||
        r.header("authorization") != wire::sign(kSecret, r.body) ||
        !board::decodeSubmission(r.body, s, problem)) {
      out.status = 400;
      return out;
    }
    // A 503 keeps the runs queued, so the first queue leaves all of them behind for the second.
    if (!allowed) {
      out.status = 503;
      return out;
    }
    ids.push_back(s.id);
    out.status = 202;
    out.body = statusBody(s.id);
    return out;
  });
  TempDir dir;
  {
    RunUploadQueue q(dir.path(), server.url(), kGameKey, kSecret);
    q.setBackoff(10ms, 20ms);
    q.start();
    std::string error;
    for (const char* id : {"1-a", "2-b", "3-c"}) {
      ASSERT_TRUE(q.enqueue(sampleRun(id), error)) << error;
      std::this_thread::sleep_for(20ms);  // distinct file times: the order survives a restart
    }
    ASSERT_TRUE(waitUntil([&] { return q.attempts() >= 2; }, 5s));
  }
  {
    std::lock_guard lk(m);
    // Opened only once the first queue is gone, so delivery is left to the second one, which knows
    // the runs only from the folder.
    allowed = true;
  }
  RunUploadQueue q(dir.path(), server.url(), kGameKey, kSecret);
  q.setBackoff(10ms, 20ms);
  q.start();
  ASSERT_TRUE(q.waitUntilEmpty(10s));
  std::lock_guard lk(m);
  EXPECT_EQ(ids, (std::vector<std::string>{"1-a", "2-b", "3-c"}));
}

TEST(RunUploadQueue, ClearStopsSendingAndRemovesTheQueue) {
  std::atomic<int> posts{0};
  HttpTestServer server([&](const HttpTestServer::Request&) {
    ++posts;
    HttpTestServer::Response out;
    out.status = 500;
    return out;
  });
  TempDir dir;
  RunUploadQueue q(dir.path() / "queue", server.url(), kGameKey, kSecret);
  q.setBackoff(10ms, 10ms);
  q.start();
  std::string error;
  ASSERT_TRUE(q.enqueue(sampleRun(), error)) << error;
  // Two posts mean the queue is already retrying, so clear has to stop work under way and not just
  // empty an idle queue.
  ASSERT_TRUE(waitUntil([&] { return posts >= 2; }, 5s));
  q.clear();
  EXPECT_EQ(q.pending(), 0u);
  // Leaves time for a request already on its way to be counted. The 200 ms that follow are twenty
  // times the 10 ms backoff, enough for a continued retry to show.
  std::this_thread::sleep_for(100ms);
  const int after = posts;
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(posts, after) << "nothing is sent once cleared";
  // The folder itself must remain, since is_empty throws for a path that does not exist.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "queue"));
}

// start is never called, so both refusals come straight from enqueue, with a text giving the
// reason.
TEST(RunUploadQueue, RefusesWhatCannotBeQueued) {
  TempDir dir;
  RunUploadQueue q(dir.path(), "http://127.0.0.1:9", kGameKey, kSecret);
  std::string error;
  board::Submission big = sampleRun();
  // One byte over the limit, the smallest replay that must be refused.
  big.replay.assign(board::kMaxReplayBytes + 1, 'x');
  EXPECT_FALSE(q.enqueue(big, error));
  EXPECT_NE(error.find("larger"), std::string::npos) << error;
  // The id is used as a file name, so one with a path in it could place the file outside the queue
  // folder.
  EXPECT_FALSE(q.enqueue(sampleRun("../escape"), error));
  EXPECT_NE(error.find("run id"), std::string::npos) << error;
  EXPECT_EQ(q.pending(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace tc::sdk
