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
#include "support/GameProcess.h"
#include "tests/collector/CollectorProcess.h"
#include "tests/collector/CollectorTestSupport.h"

namespace tc::collector::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kSecretForGame[] = "end-to-end-secret";

/// One event, from the game's trace line or from a stored row: the same text for both.
std::string traceSignature(const nlohmann::json& l) {
  const std::string kind = l.value("event", "");
  if (kind == "design") return "design " + l.value("id", "");
  if (kind == "progression")
    return "progression " + l.value("status", "") + " " + l.value("p1", "") + "/" + l.value("p2", "") + " " +
           std::to_string(l.value("score", 0));
  if (kind == "ad")
    return "ad " + l.value("action", "") + " " + l.value("type", "") + " " + l.value("sdk", "") + " " +
           l.value("placement", "");
  if (kind == "end_session") return "session_end";
  return {};
}

std::map<std::string, int> handedOver(const std::vector<nlohmann::json>& trace) {
  std::map<std::string, int> handed;
  bool started = false;  // before the service starts (after the consent) nothing is taken
  for (const auto& l : trace) {
    if (l.value("kind", "") != "analytics") continue;
    if (l.value("event", "") == "init") started = true;
    const std::string s = traceSignature(l);
    if (started && !s.empty()) ++handed[s];
  }
  return handed;
}

std::map<std::string, int> stored(const fs::path& db, int& rows) {
  SQLite::Database file(db);
  SQLite::Statement q(
      file,
      "SELECT category, COALESCE(event_id, ''), COALESCE(status, ''), COALESCE(progression1, ''),"
      " COALESCE(progression2, ''), COALESCE(score, 0), COALESCE(action, ''), COALESCE(ad_type, ''),"
      " COALESCE(ad_sdk_name, ''), COALESCE(placement, '') FROM events WHERE game_key = ?");
  q.bind(1, kGameKey);
  std::map<std::string, int> out;
  rows = 0;
  while (q.executeStep()) {
    ++rows;
    const std::string category = q.getColumn(0).getString();
    auto col = [&](int i) { return q.getColumn(i).getString(); };
    if (category == "design")
      ++out["design " + col(1)];
    else if (category == "progression")
      ++out["progression " + col(2) + " " + col(3) + "/" + col(4) + " " +
            std::to_string(q.getColumn(5).getInt64())];
    else if (category == "ad")
      ++out["ad " + col(6) + " " + col(7) + " " + col(8) + " " + col(9)];
    else
      ++out[category];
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

}  // namespace
}  // namespace tc::collector::test
