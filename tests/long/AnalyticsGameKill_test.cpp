// The game killed with SIGKILL at random moments, over many runs, while the campaign bot plays
// and analytics events queue up: the collector turns most uploads away, so each run leaves events
// in the queue on disk for the next. Afterwards, with the collector answering, the queues left in
// every data folder drain, and every event the game handed to the service (an analytics line in
// its trace, written after the hand-over) has been delivered. Runs only under ./test --long;
// TC_KILL_RUNS sets the number of killed runs (default 1000), TC_LONG_WORKERS the players.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/AnalyticsService.h"
#include "support/TempDir.h"
#include "support/TestCollector.h"
#include "support/game/GameProcess.h"

namespace tc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kGameKey[] = "tc-game-key";
constexpr char kSecret[] = "long-run-secret";
/// Wall seconds a run may last before its kill moment; the bot passes the menus and plays a level
/// or two in that time.
constexpr double kWindow = 3.0;

/// The same event, told from the game's trace line and from the collector's copy.
std::string signature(const nlohmann::json& e, bool fromTrace) {
  const std::string kind = e.value(fromTrace ? "event" : "category", "");
  if (kind == "design") return "design:" + e.value(fromTrace ? "id" : "event_id", "");
  if (kind == "progression")
    return "progression:" + e.value("status", "") + ":" + std::to_string(e.value("score", 0));
  if (kind == "ad")
    return "ad:" + e.value("action", "") + ":" + e.value(fromTrace ? "sdk" : "ad_sdk_name", "") + ":" +
           e.value("placement", "");
  return {};
}

struct Totals {
  std::atomic<int> runs{0}, killed{0}, failed{0};
  std::mutex m;
  std::map<std::string, int> handed;  // signature -> events handed over, all runs
  std::vector<std::string> failures;
  void fail(const std::string& what) {
    ++failed;
    std::lock_guard lk(m);
    if (failures.size() < 20) failures.push_back(what);
  }
};

/// One run of the bot in `dir`, killed after `killAfter` wall seconds unless it ends first.
void playAndKill(const fs::path& dir, const fs::path& config, unsigned seed, double killAfter,
                 Totals& totals) {
  const auto t0 = Clock::now();
  GameProcess game({"--autoplay", "--seconds", "100000", "--data-dir", dir.string(), "--config",
                    config.string(), "--seed", std::to_string(seed)});
  if (!game.started()) return totals.fail("cannot start " + throttlePath());
  game.readUntil(t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(killAfter)));
  game.kill();
  const int status = game.wait();
  ++totals.runs;
  if (status == 128 + SIGKILL)
    ++totals.killed;
  else if (status != 0)
    totals.fail("game exited with status " + std::to_string(status));
  // Before the service starts (after the consent, each run) events are not taken.
  bool started = false;
  std::map<std::string, int> handed;
  for (const auto& l : game.lines()) {
    if (l.value("kind", "") != "analytics") continue;
    if (l.value("event", "") == "init") started = true;
    const std::string s = signature(l, true);
    if (started && !s.empty()) ++handed[s];
  }
  std::lock_guard lk(totals.m);
  for (const auto& [s, n] : handed) totals.handed[s] += n;
}

TEST(AnalyticsGameKillTest, KilledGamesLoseNoHandedOverEvent) {
  if (!longRunsEnabled()) GTEST_SKIP() << "a long run: ./test --long";
  const int kills = envInt("TC_KILL_RUNS", 1000);
  const int workers = std::max(
      1, envInt("TC_LONG_WORKERS", std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 2)));
  const unsigned seed =
      static_cast<unsigned>(envInt("TC_LONG_SEED", static_cast<int>(std::random_device{}())));
  TempDir root;
  sdk::test::TestCollector collector(kGameKey, kSecret);
  // Two uploads of every three are turned away while the games run.
  std::atomic<bool> answering{false};
  collector.setScript([&](int request) {
    return answering || request % 3 == 0 ? sdk::test::TestCollector::Answer{}
                                         : sdk::test::TestCollector::Answer{503, "0"};
  });
  const fs::path config = root.path() / "services.json";
  {
    std::ofstream c(config);
    c << nlohmann::json{{"analytics",
                         {{"gameKey", kGameKey},
                          {"secretKey", kSecret},
                          {"endpoint", collector.url()},
                          {"backoffInitialMs", 20},
                          {"backoffCapMs", 200}}}}
             .dump();
  }
  Totals totals;
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      const fs::path dir = root.path() / ("player" + std::to_string(w));
      std::mt19937 rng(seed + 7919u * static_cast<unsigned>(w + 1));
      std::uniform_real_distribution<double> when(0.05, kWindow);
      while (totals.killed < kills && totals.failed == 0) playAndKill(dir, config, rng(), when(rng), totals);
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& f : totals.failures) ADD_FAILURE() << f;
  ASSERT_EQ(totals.failed, 0);

  // The collector answers now: what each folder still holds goes out.
  answering = true;
  std::size_t left = 0;
  std::uint64_t dropped = 0;
  for (int w = 0; w < workers; ++w) {
    sdk::AnalyticsService service;
    service.configure(kGameKey, kSecret, collector.url(), root.path() / ("player" + std::to_string(w)));
    service.setBackoff(20ms, 200ms);
    service.setConsent(true);
    service.initialize();
    service.flushForTest(60s);
    left += service.pendingCount();
    dropped += service.droppedCount();
  }
  EXPECT_EQ(left, 0u) << "events still queued after the collector came back";
  EXPECT_EQ(dropped, 0u);

  std::map<std::string, int> delivered;
  for (const auto& e : collector.events()) ++delivered[signature(e, false)];
  int handedTotal = 0, lost = 0;
  for (const auto& [s, n] : totals.handed) {
    handedTotal += n;
    if (delivered[s] < n) {
      lost += n - delivered[s];
      ADD_FAILURE() << s << ": handed over " << n << " times, delivered " << delivered[s];
    }
  }
  std::cout << "[ figures  ] " << totals.runs << " runs, " << totals.killed << " killed, " << handedTotal
            << " events handed over, " << collector.events().size() << " delivered (" << collector.requests()
            << " uploads, " << collector.badRequests() << " bad), " << lost << " lost, seed " << seed << "\n";
  EXPECT_GE(totals.killed, kills);
  EXPECT_GT(handedTotal, kills);  // the runs did queue events
  EXPECT_EQ(collector.badRequests(), 0);
}

}  // namespace
}  // namespace tc::test
