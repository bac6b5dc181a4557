// The game and the collector end to end: the real executables, the campaign bot with consent
// given and the analytics endpoint pointed at a collector on a temporary SQLite file. Afterwards
// every event the game handed to its analytics service (an analytics line in its trace, written
// after the hand-over) is in the database exactly once: also when the collector was killed
// (SIGKILL) mid-run and restarted on the same file.
//
// The bot plays the first five levels and starts the sixth (470 s of game time: a few seconds of
// wall time); ./test --long plays the whole campaign.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "platform/sdk/AnalyticsService.h"
#include "support/game/GameProcess.h"
#include "tests/collector/CollectorProcess.h"
#include "tests/collector/CollectorTestSupport.h"

namespace tc::collector::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kSecretForGame[] = "end-to-end-secret";

/// An ad network's outcome as the analytics event it becomes ("ad ACTION FORMAT NETWORK UNIT"); a
/// failed load is "unfilled" whether it was a no fill or an error (the trace does not say which).
std::string adnetSignature(const nlohmann::json& l) {
  static const std::map<std::string, std::string> actions = {{"load", "request"},
                                                             {"loaded", "fill"},
                                                             {"load_failed", "unfilled"},
                                                             {"show", "show"},
                                                             {"show_failed", "failed_show"},
                                                             {"click", "click"},
                                                             {"closed", "close"},
                                                             {"reward", "reward_received"}};
  const auto it = actions.find(l.value("event", ""));
  const std::string format = l.value("format", "");
  if (it == actions.end() || format.empty()) return {};
  return "ad " + it->second + " " + (format == "rewarded" ? "rewarded_video" : format) + " adnet" +
         std::to_string(l.value("network", 0)) + " " + l.value("unit", "");
}

/// One event, from the game's trace line or from a stored row: the same text for both.
std::string traceSignature(const nlohmann::json& l) {
  if (l.value("kind", "") == "adnet") return adnetSignature(l);
  const std::string kind = l.value("event", "");
  if (kind == "design") return "design " + l.value("id", "");
  if (kind == "progression")
    return "progression " + l.value("status", "") + " " + l.value("p1", "") + "/" + l.value("p2", "") + " " +
           std::to_string(l.value("score", 0));
  if (kind == "ad") {  // the game's own no fill: an interstitial the frequency cap held back
    const std::string action = l.value("action", "") == "no_fill" ? "unfilled" : l.value("action", "");
    return "ad " + action + " " + l.value("type", "") + " " + l.value("sdk", "") + " " +
           l.value("placement", "");
  }
  if (kind == "end_session") return "session_end";
  return {};
}

/// What the game handed to its analytics service: its analytics lines and its ad networks'
/// outcomes, from the consent on (before it the service takes nothing).
std::map<std::string, int> handedOver(const std::vector<nlohmann::json>& trace) {
  std::map<std::string, int> handed;
  bool started = false;
  for (const auto& l : trace) {
    const std::string kind = l.value("kind", "");
    if (kind != "analytics" && kind != "adnet") continue;
    if (kind == "analytics" && l.value("event", "") == "init") started = true;
    const std::string s = traceSignature(l);
    if (started && !s.empty()) ++handed[s];
  }
  return handed;
}

/// The stored rows of the kinds a trace shows (`rows` counts them), keyed as traceSignature does.
/// Sessions and errors, which the trace does not show, are left to the tests' own checks.
std::map<std::string, int> stored(const fs::path& db, int& rows) {
  SQLite::Database file(db);
  SQLite::Statement q(
      file,
      "SELECT category, COALESCE(event_id, ''), COALESCE(status, ''), COALESCE(progression1, ''),"
      " COALESCE(progression2, ''), COALESCE(score, 0), COALESCE(action, ''), COALESCE(ad_type, ''),"
      " COALESCE(ad_sdk_name, ''), COALESCE(placement, '') FROM events WHERE game_key = ?"
      " AND category NOT IN ('session_start', 'session_end', 'error')");
  q.bind(1, kGameKey);
  std::map<std::string, int> out;
  rows = 0;
  while (q.executeStep()) {
    ++rows;
    const std::string category = q.getColumn(0).getString();
    auto col = [&](int i) { return q.getColumn(i).getString(); };
    if (category == "design") {
      ++out["design " + col(1)];
    } else if (category == "progression") {
      ++out["progression " + col(2) + " " + col(3) + "/" + col(4) + " " +
            std::to_string(q.getColumn(5).getInt64())];
    } else if (category == "ad") {
      const std::string action = col(6) == "no_fill" || col(6) == "load_failed" ? "unfilled" : col(6);
      ++out["ad " + action + " " + col(7) + " " + col(8) + " " + col(9)];
    } else {
      ++out[category];
    }
  }
  return out;
}

class CollectorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game's output is made line-buffered through a preloaded library, which a sanitizer
    // build would otherwise refuse to start beside.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = asan && *asan ? std::string(asan) + ":" : std::string();
    ::setenv("ASAN_OPTIONS", (options + "verify_asan_link_order=0").c_str(), 1);
    std::ofstream(dir.path() / "keys.json") << nlohmann::json{{kGameKey, kSecretForGame}}.dump();
    seconds = tc::test::longRunsEnabled() ? "7000" : "560";
  }

  std::unique_ptr<CollectorProcess> startCollector(const std::string& listen) {
    auto p = std::make_unique<CollectorProcess>(
        std::vector<std::string>{"--listen", listen, "--db", db().string(), "--keys",
                                 (dir.path() / "keys.json").string()},
        dir.path() / "collector.txt");
    const auto bound = p->waitForPort();
    if (!bound) {
      ADD_FAILURE() << "the collector did not start: " << p->errors();
      return nullptr;
    }
    port = *bound;
    return p;
  }

  /// A restart on the port the game sends to; the port may linger a moment after a kill.
  std::unique_ptr<CollectorProcess> restartCollector() {
    std::string said;
    for (int attempt = 0; attempt < 50; ++attempt) {
      auto p = std::make_unique<CollectorProcess>(
          std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(port), "--db", db().string(),
                                   "--keys", (dir.path() / "keys.json").string()},
          dir.path() / "collector.txt");
      if (p->waitForPort()) return p;
      p->wait();
      said = p->errors();
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "the collector did not restart: " << said;
    return nullptr;
  }

  std::string endpoint() const {
    return "http://127.0.0.1:" + std::to_string(port) + sdk::wire::kCollectPath;
  }

  fs::path config() {
    const fs::path file = dir.path() / "services.json";
    std::ofstream(file) << nlohmann::json{{"analytics",
                                           {{"gameKey", kGameKey},
                                            {"secretKey", kSecretForGame},
                                            {"endpoint", endpoint()},
                                            {"backoffInitialMs", 50},
                                            {"backoffCapMs", 500}}}}
                               .dump();
    return file;
  }

  std::unique_ptr<tc::test::GameProcess> startGame() {
    return std::make_unique<tc::test::GameProcess>(
        std::vector<std::string>{"--autoplay", "--seconds", seconds, "--seed", "20261225", "--data-dir",
                                 (dir.path() / "game").string(), "--config", config().string()});
  }

  /// The game on `script` in the same data folder as every run of the test, for `playSeconds`.
  std::unique_ptr<tc::test::GameProcess> startScripted(const std::string& name, const std::string& script,
                                                       const std::string& playSeconds) {
    const fs::path file = dir.path() / (name + ".txt");
    std::ofstream(file) << script;
    return std::make_unique<tc::test::GameProcess>(std::vector<std::string>{
        "--script", file.string(), "--seconds", playSeconds, "--seed", "7", "--data-dir",
        (dir.path() / "game").string(), "--config", config().string()});
  }

  /// What the game left queued at its end goes out through the game's own uploader.
  void drainQueue() {
    sdk::AnalyticsService service;
    service.configure(kGameKey, kSecretForGame, endpoint(), dir.path() / "game");
    service.setBackoff(50ms, 500ms);
    service.setConsent(true);
    service.initialize();
    EXPECT_TRUE(service.flushForTest(120s)) << "events still queued after the collector came back";
    EXPECT_EQ(service.droppedCount(), 0u);
  }

  void expectEveryEventOnce(const std::vector<nlohmann::json>& trace) {
    const auto handed = handedOver(trace);
    int handedTotal = 0;
    for (const auto& [s, n] : handed) handedTotal += n;
    int rows = 0;
    const auto kept = stored(db(), rows);
    EXPECT_EQ(kept, handed);
    EXPECT_EQ(rows, handedTotal);
    // The run reached the levels it was meant to play.
    EXPECT_GE(handed.count("progression complete GamePlay/Level 5"), 1u);
    std::cout << "[ figures  ] " << handedTotal << " events handed over, " << rows << " stored\n";
  }

  fs::path db() const { return dir.path() / "events.db"; }

  ScratchDir dir;
  std::string seconds;
  int port = 0;
};

TEST_F(CollectorEndToEnd, EveryEventTheGameHandsOverIsStoredOnce) {
  auto collector = startCollector("127.0.0.1:0");
  ASSERT_TRUE(collector);
  auto game = startGame();
  ASSERT_TRUE(game->started());
  EXPECT_EQ(game->wait(), 0);
  drainQueue();
  collector->signal(SIGTERM);
  EXPECT_EQ(collector->wait(), 0) << collector->errors();
  EXPECT_EQ(collector->errors().find("refused ("), std::string::npos) << collector->errors();
  expectEveryEventOnce(game->lines());
}

TEST_F(CollectorEndToEnd, EveryEventIsStoredOnceAcrossCollectorKills) {
  auto collector = startCollector("127.0.0.1:0");
  ASSERT_TRUE(collector);
  auto game = startGame();
  ASSERT_TRUE(game->started());
  const auto patience = [] { return Clock::now() + 300s; };
  // Killed as a level's results are handed over (an upload is likely under way), and kept down
  // while the game goes on into the next level.
  ASSERT_TRUE(game->waitFor("analytics", "id", "LevelComplete:levelNumber:1", patience()));
  collector->signal(SIGKILL);
  EXPECT_EQ(collector->wait(), 128 + SIGKILL);
  ASSERT_TRUE(game->waitFor("analytics", "score", "2", patience()));
  collector = restartCollector();
  ASSERT_TRUE(collector);
  // Killed again and back at once.
  ASSERT_TRUE(game->waitFor("analytics", "id", "LevelComplete:levelNumber:3", patience()));
  collector->signal(SIGKILL);
  collector->wait();
  collector = restartCollector();
  ASSERT_TRUE(collector);
  EXPECT_EQ(game->wait(), 0);
  drainQueue();
  collector->signal(SIGTERM);
  EXPECT_EQ(collector->wait(), 0) << collector->errors();
  expectEveryEventOnce(game->lines());
  // The kills did land while the game had events to send.
  int failedUploads = 0;
  for (const auto& l : game->lines())
    if (l.value("kind", "") == "log" && l.value("text", "").find("analytics: upload of") != std::string::npos)
      ++failedUploads;
  EXPECT_GT(failedUploads, 0);
}

// What a studio reads: one installation plays five times and leaves by every way there is (the
// play time running out, the menu's exit, SIGTERM), fails a level by riding into an obstacle,
// and watches an interstitial and a rewarded ad. Every session ends with its length, every event
// carries the install id, version and platform, and nothing is stored twice.
TEST_F(CollectorEndToEnd, EveryWayOutEndsItsSessionAndTheStudiosFiguresArrive) {
  auto collector = startCollector("127.0.0.1:0");
  ASSERT_TRUE(collector);
  std::map<std::string, int> handed;
  auto played = [&](tc::test::GameProcess& game, int expectStatus, const char* what) {
    EXPECT_EQ(game.wait(), expectStatus) << what;
    for (const auto& [sig, n] : handedOver(game.lines())) handed[sig] += n;
  };
  // 1. The campaign bot accepts the consent and plays into level 6; the play time runs out.
  auto campaign = startGame();
  ASSERT_TRUE(campaign->started());
  played(*campaign, 0, "campaign");
  // 2. The menu's exit, confirmed (the consent is stored now: the menu starts analytics itself).
  auto menu = startScripted("menu", "at 4 press exitButton\nat 5 press yesButton\n", "30");
  played(*menu, 0, "menu exit");
  // 3. Level 1 failed: the failure's interstitial, then Skip Level through a rewarded ad, earned.
  auto ads = startScripted("ads",
                           "at 0.1 adnet 1 show_s=0.5 load_s=0.2 fill=1 reward=earned\n"
                           "at 4.5 press levelsButton\nat 5.5 press level1\n"
                           "at 12.0 call GamePlayManager.GameOver\nat 14.0 press skipButton\n",
                           "19");
  played(*ads, 0, "ads");
  // 4. Level 6 (the campaign opened it) ridden into an obstacle.
  auto crash = startScripted(
      "crash", "at 4.5 press levelsButton\nat 5.5 press level6\nat 12 warp tag:obstacle\n", "20");
  played(*crash, 0, "crash");
  // 5. Stopped by SIGTERM in the menu.
  auto stopped = startScripted("sigterm", "", "600");
  ASSERT_TRUE(stopped->waitFor("analytics", "event", "init", Clock::now() + 60s));
  ::kill(stopped->pid(), SIGTERM);
  played(*stopped, 128 + SIGTERM, "SIGTERM");  // the shell's 143, trace and store whole
  drainQueue();
  collector->signal(SIGTERM);
  EXPECT_EQ(collector->wait(), 0) << collector->errors();

  // Exactly what the five runs handed over, once each: no event lost, none twice.
  int rows = 0;
  EXPECT_EQ(stored(db(), rows), handed);
  SQLite::Database file(db());
  auto one = [&](const std::string& sql) { return file.execAndGet(sql).getString(); };
  EXPECT_EQ(one("SELECT COUNT(DISTINCT install_id) FROM events"), "1");
  EXPECT_EQ(one("SELECT COUNT(*) FROM events WHERE install_id IS NULL OR build_version IS NULL"
                " OR platform IS NULL"),
            "0");
  EXPECT_EQ(one("SELECT DISTINCT build_version FROM events"), TC_VERSION);
  EXPECT_EQ(one("SELECT DISTINCT platform FROM events").rfind("linux-", 0), 0u);
  // Five sessions, each begun and ended once, with a length.
  EXPECT_EQ(one("SELECT COUNT(*) FROM events WHERE category = 'session_start'"), "5");
  EXPECT_EQ(one("SELECT COUNT(*) FROM events WHERE category = 'session_end' AND length >= 0"), "5");
  EXPECT_EQ(one("SELECT COUNT(*) FROM events s WHERE category = 'session_start' AND (SELECT COUNT(*) FROM"
                " events e WHERE e.category = 'session_end' AND e.session_id = s.session_id) = 1"),
            "5");
  EXPECT_EQ(one("SELECT COUNT(*) FROM events WHERE category = 'progression' AND status = 'fail'"
                " AND score = 6 AND reason = 'crashed'"),
            "1");
  EXPECT_EQ(one("SELECT COUNT(*) FROM events WHERE category = 'progression' AND status = 'fail'"
                " AND score = 1 AND reason IS NOT NULL"),
            "1");
  for (const char* outcome : {"request", "fill", "show", "close"}) {
    for (const char* format : {"interstitial", "rewarded_video"}) {
      EXPECT_NE(one(std::string("SELECT COUNT(*) FROM events WHERE category = 'ad' AND ad_sdk_name = 'adnet1'"
                                " AND action = '") +
                    outcome + "' AND ad_type = '" + format + "'"),
                "0")
          << outcome << " " << format;
    }
  }
  EXPECT_EQ(one("SELECT COUNT(*) FROM events WHERE action = 'reward_received' AND ad_sdk_name = 'adnet1'"),
            "1");
  std::cout << "[ figures  ] " << rows << " events of the trace's kinds, "
            << one("SELECT COUNT(*) FROM events") << " in all\n";
}

}  // namespace
}  // namespace tc::collector::test
