// The game's side of the online leaderboard, in a real game against a stand-in server: what it
// takes to share, a completed run sent and followed to its rank, the answers read and cached, and
// a dead or refusing server told in a word while the run stays queued.
#include "game/services/Leaderboard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "game/play/TimeTrial.h"
#include "game/play/TimeTrialGhost.h"
#include "game/services/ServicesFixture.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "game/state/ReplayFile.h"
#include "platform/core/Material.h"
#include "platform/store/DurableFile.h"
#include "platform/view/MeshRenderer.h"
#include "support/TestLeaderboard.h"

namespace tc::test {
namespace {

namespace fs = std::filesystem;
namespace board = sdk::wire::board;
using S = Leaderboard::Status;

// Plays the game's Leaderboard against a local TestLeaderboard whose url goes into the game's
// config, so the server is built before the game starts. A test opts in with shareAs, reports a
// run with runCompleted and offers its replay file with writeRun and findReplay. Answers arrive
// while frames run, so waitFor polls until a status leaves Waiting. The server's counters and the
// queue directory then show what was really sent or kept.
constexpr char kGameKey[] = "tc-game-key";
// Handed to the server and, through config, to the game, so both sides hold the same secret.
constexpr char kSecret[] = "lb-s3cret";

class LeaderboardTest : public ServicesFixture {
 protected:
  // The short backoff, 20 ms growing to at most 100 ms, lets retries happen within a test.
  static nlohmann::json config(const std::string& url) {
    return {{"analytics", {{"secretKey", kSecret}}},
            {"leaderboard", {{"endpoint", url}, {"backoffInitialMs", 20}, {"backoffCapMs", 100}}}};
  }
  void start(const std::string& url) { launchServices(nlohmann::json::array(), config(url)); }
  Leaderboard& lb() { return *Leaderboard::get(); }
  /// Runs frames until `done` holds; the wall-clock deadline only guards against a hang.
  bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frame();
      // Server answers take real time, which frames alone could outrun.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Consent and name come first because setSharing refuses without either. A failed ASSERT returns
  // from this helper only; the calling test carries on with the failure recorded.
  void shareAs(const std::string& name) {
    Prefs::setInt(GameConstants::privacy, 1);
    std::string why;
    ASSERT_TRUE(lb().setName(name, &why)) << why;
    ASSERT_TRUE(lb().setSharing(true, &why)) << why;
  }
  /// A completed trial on level 2, bike 1, as the replay module writes it.
  std::string replayDir() { return dataDir() + "/replays"; }
  // Throttle and steer get one entry per clock step, so 3000 steps give 3000 of each and a
  // resultStep of 3300. A repeated seq writes to the same path, so a second run in one test needs
  // its own number: 2 becomes run-000002.tcr.
  void writeRun(std::uint32_t clockSteps, int seq = 1) {
    ReplayRun run;
    run.mode = ReplayRun::Mode::TimeTrial;
    run.result = ReplayRun::Result::Complete;
    run.level = 2;
    run.rider = 1;
    run.clockSteps = clockSteps;
    run.resultStep = clockSteps + 300;
    run.throttle.assign(clockSteps, 100);
    run.steer.assign(clockSteps, 0);
    char name[32];
    std::snprintf(name, sizeof name, "/run-%06d.tcr", seq);
    fs::create_directories(replayDir());
    std::string error;
    ASSERT_TRUE(run.save(replayDir() + name, error)) << error;
  }
  fs::path queueDir() { return fs::path(dataDir()) / "leaderboard" / "queue"; }
};

TEST_F(LeaderboardTest, SharingIsOffUntilANameAndTheConsentAreGivenAndIsRemembered) {
  TestLeaderboard server(kGameKey, kSecret);
  start(server.url());
  EXPECT_FALSE(lb().sharing());
  std::string why;
  // Name and consent are both missing here; the name is the one asked for first.
  EXPECT_FALSE(lb().setSharing(true, &why));
  EXPECT_EQ(why, "Choose a name first");
  // Too short, too long, markup characters and a leading space. The space inside "Kai 7" below is
  // accepted.
  for (const char* bad : {"ab", "a name far too long", "<b>x</b>", " lead"})
    EXPECT_FALSE(lb().setName(bad, &why)) << bad;
  ASSERT_TRUE(lb().setName("Kai 7", &why)) << why;
  EXPECT_FALSE(lb().setSharing(true, &why));
  EXPECT_EQ(why, "Accept the privacy notice first");
  Prefs::setInt(GameConstants::privacy, 1);
  ASSERT_TRUE(lb().setSharing(true, &why)) << why;
  EXPECT_TRUE(lb().active());

  // A second instance on the same data directory has only the stored state to go by, as after a
  // restart.
  Leaderboard::Config c;
  c.dataDir = dataDir();
  c.endpoint = server.url();
  Leaderboard again(c);
  EXPECT_TRUE(again.sharing());
  EXPECT_EQ(again.name(), "Kai 7");
  // A withdrawn consent stops it at once: nothing is read or sent.
  Prefs::setInt(GameConstants::privacy, 0);
  EXPECT_FALSE(lb().active());
  EXPECT_EQ(lb().records().status, S::Off);
  lb().runCompleted(1, 1, 100);
  EXPECT_FALSE(lb().waitingForReplay());
  frame();
  // Counts from the start of the test. The one frame run since sharing was switched on came after
  // consent was withdrawn.
  EXPECT_EQ(server.requests(), 0);
}

TEST_F(LeaderboardTest, ACompletedRunIsSentSignedFollowedToItsRankAndTheBoardsAreRead) {
  TestLeaderboard server(kGameKey, kSecret);
  // Same level and bike as the run below and faster, 2500 steps against 3000, which is why that
  // run is expected at rank 2.
  server.addEntry("Fast Fay", 2, 1, 2500);
  GhostTrack track;  // any ghost file's bytes
  track.samples = {1, 2, 3, 1, 0, 0, 0, 4, 5, 6, 1, 0, 0, 0};
  track.splits = {10, 20};
  const std::string ghostFile = dataDir() + "/g.ghost";
  ASSERT_TRUE(track.save(ghostFile));
  std::string ghostBytes;
  std::string error;
  ASSERT_EQ(DurableFile::read(ghostFile, 1 << 16, ghostBytes, error), DurableFile::ReadStatus::Ok);
  server.setGhostTrack(ghostBytes);
  start(server.url());
  shareAs("Kai_7");

  writeRun(3000, 1);  // an earlier run of the same time: not this run's replay
  // Run 1 matches in level, bike and time but was on disk before this call, so findReplay must
  // leave it and keep waiting until run 2 appears.
  lb().runCompleted(2, 1, 3000);
  lb().findReplay(replayDir());
  EXPECT_EQ(lb().queued(), 0u);
  EXPECT_TRUE(lb().waitingForReplay());
  writeRun(3000, 2);
  lb().findReplay(replayDir());
  ASSERT_TRUE(waitFor([&] { return lb().lastRun().status != S::Waiting; }));
  EXPECT_EQ(lb().lastRun().status, S::Ready);
  EXPECT_EQ(lb().lastRun().run.rank, 2);
  ASSERT_EQ(server.runs().size(), 1u);
  const board::Submission sent = server.runs()[0];
  EXPECT_EQ(sent.name, "Kai_7");
  EXPECT_EQ(sent.clockSteps, 3000u);
  ReplayRun replay;
  ASSERT_TRUE(replay.decode(std::vector<uint8_t>(sent.replay.begin(), sent.replay.end()), error)) << error;
  EXPECT_EQ(replay.clockSteps, 3000u);
  EXPECT_TRUE(fs::is_empty(queueDir()));

  // Asking is what starts a fetch, and && stops at the first one still waiting, so records are
  // first asked for once the board has settled, and the ghost after both.
  ASSERT_TRUE(waitFor([&] {
    return lb().board(2, 1).status != S::Waiting && lb().records().status != S::Waiting &&
           lb().ghost(2, 1).status != S::Waiting;
  }));
  const auto& b = lb().board(2, 1);
  ASSERT_EQ(b.status, S::Ready);
  ASSERT_EQ(b.value.top.size(), 2u);
  EXPECT_EQ(b.value.top[0].name, "Fast Fay");
  ASSERT_TRUE(b.value.own.has_value());
  EXPECT_EQ(b.value.own->rank, 2);
  ASSERT_TRUE(lb().recordOf(2).has_value());
  EXPECT_EQ(lb().recordOf(2)->clockSteps, 2500u);
  GhostTrack got;
  ASSERT_EQ(lb().ghost(2, 1).status, S::Ready);
  EXPECT_TRUE(got.decode(lb().ghost(2, 1).value.track));
  EXPECT_EQ(got.splits, track.splits);

  // Cached for the sitting: asking again sends nothing.
  const int before = server.requests();
  for (int i = 0; i < 5; ++i) {
    lb().board(2, 1);
    lb().records();
    lb().ghost(2, 1);
    frame();
  }
  EXPECT_EQ(server.requests(), before);
  // A bike and level not asked for before is fetched anew. It ends as None, which tells an empty
  // answer from a failed one.
  EXPECT_EQ(lb().ghost(3, 1).status, S::Waiting);
  ASSERT_TRUE(waitFor([&] { return lb().ghost(3, 1).status != S::Waiting; }));
  EXPECT_EQ(lb().ghost(3, 1).status, S::None) << "no record there";
}

TEST_F(LeaderboardTest, RacingTheRecordRidesItsGhostBesideTheOwnBestInAnotherColour) {
  TestLeaderboard server(kGameKey, kSecret);
  server.addEntry("Fast Fay", 1, 1, 2500);
  GhostTrack record;
  for (int i = 0; i < 400; ++i)
    record.samples.insert(record.samples.end(), {0.0f, 1.0f, static_cast<float>(i), 1, 0, 0, 0});
  const std::string file = dataDir() + "/record.ghost";
  ASSERT_TRUE(record.save(file));
  std::string bytes, error;
  ASSERT_EQ(DurableFile::read(file, 1 << 20, bytes, error), DurableFile::ReadStatus::Ok);
  server.setGhostTrack(bytes);
  // Launches directly instead of through start, since this test needs a level and rider and later
  // loads the real GamePlay scene.
  Options o;
  o.level = 1;
  o.rider = 1;
  o.config = dataDir() + "/test-config.json";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // launch is given its path.
  std::ofstream(o.config) << config(server.url()).dump();
  launch(o);
  shareAs("Kai_7");
  // The own best's ghost, as an earlier trial stored it.
  ASSERT_TRUE(record.save(TimeTrial::ghostPath(1, 1)));
  // The record's ghost is fetched before the scene loads, so the trial finds it ready.
  ASSERT_TRUE(waitFor([&] { return lb().ghost(1, 1).status != S::Waiting; }));
  ASSERT_EQ(lb().ghost(1, 1).status, S::Ready);
  TimeTrial::enabled = true;
  TimeTrial::raceRecord = true;
  engine().loadScene("GamePlay");
  ASSERT_TRUE(waitFor([&] { return TimeTrial::current() && TimeTrial::current()->recordGhost(); }));
  EXPECT_FALSE(TimeTrial::raceRecord) << "once";
  TimeTrial* tt = TimeTrial::current();
  ASSERT_NE(tt->ghost(), nullptr) << "the own best rides too";
  // A ghost without renderers or materials gives all zeros, which fails the red over blue check
  // below.
  auto tint = [](GameObject* ghost) {
    std::vector<MeshRenderer*> parts;
    ghost->getComponentsInChildren(parts);
    return parts.empty() || parts[0]->materials.empty() ? glm::vec4(0) : parts[0]->materials[0]->color;
  };
  EXPECT_NE(tint(tt->recordGhost()), tint(tt->ghost()));
  EXPECT_GT(tint(tt->recordGhost()).r, tint(tt->recordGhost()).b) << "gold, not cyan";
  // The flag is static and would otherwise carry over into later tests of the same process.
  TimeTrial::enabled = false;
}

struct DownCase {
  const char* name;
  int status;  ///< 0: nobody listens
  S word;
};
class LeaderboardDownTest : public LeaderboardTest, public ::testing::WithParamInterface<DownCase> {};

TEST_P(LeaderboardDownTest, IsToldInAWordAndTheRunStaysQueued) {
  const DownCase c = GetParam();
  // Held by pointer so the "dead" case can destroy the server after taking its url, leaving an
  // address where nobody answers.
  auto server = std::make_unique<TestLeaderboard>(kGameKey, kSecret);
  const std::string url = server->url();
  if (c.status)
    server->failWith(c.status);
  else
    server.reset();
  start(url);
  shareAs("Kai_7");
  lb().runCompleted(2, 1, 3000);
  writeRun(3000, 1);
  lb().findReplay(replayDir());
  ASSERT_TRUE(
      waitFor([&] { return lb().lastRun().status != S::Waiting && lb().records().status != S::Waiting; }));
  // Only 400, 401 and 413 drop a run: a 403 is retried like any other answer.
  EXPECT_EQ(lb().lastRun().status, S::Offline);
  EXPECT_EQ(lb().records().status, c.word);
  EXPECT_EQ(lb().queued(), 1u);
  EXPECT_FALSE(fs::is_empty(queueDir()));
}

INSTANTIATE_TEST_SUITE_P(Server, LeaderboardDownTest,
                         ::testing::Values(DownCase{"dead", 0, S::Offline},
                                           DownCase{"unavailable", 503, S::Offline},
                                           DownCase{"forbidden", 403, S::Refused}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeaderboardTest, SwitchingSharingOffStopsSendingAndRemovesTheQueue) {
  TestLeaderboard server(kGameKey, kSecret);
  server.failWith(500);
  start(server.url());
  shareAs("Kai_7");
  lb().runCompleted(2, 1, 3000);
  writeRun(3000);
  lb().findReplay(replayDir());
  // A second request means the failed send is already being retried when sharing goes off.
  ASSERT_TRUE(waitFor([&] { return server.requests() >= 2; }));
  std::string why;
  ASSERT_TRUE(lb().setSharing(false, &why)) << why;
  EXPECT_FALSE(fs::exists(queueDir()));
  EXPECT_EQ(lb().queued(), 0u);
  // Lets a request already under way reach the server before the count is taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int after = server.requests();
  // Thirty rounds of at least 5 ms outlast the 100 ms backoff cap, so a surviving retry would show
  // in the count. The replay file is still there, and each round reports its run again.
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(lb().records().status, S::Off);
    EXPECT_EQ(lb().board(2, 1).status, S::Off);
    lb().runCompleted(2, 1, 3000);
    lb().findReplay(replayDir());
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(server.requests(), after);
  EXPECT_FALSE(fs::exists(queueDir()));
}

}  // namespace
}  // namespace tc::test
