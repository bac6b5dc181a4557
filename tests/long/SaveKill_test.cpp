// The game killed with SIGKILL at random moments, over many runs, while it completes levels:
// each completion writes progress and saves it. After every kill both settings files decode, the
// store loads without a complaint, and no value whose save the game had reported (a store_flush
// line in its trace) is lost. Runs only under ./test --long (TC_LONG=1); TC_KILL_RUNS sets the
// number of killed runs (default 1000), TC_LONG_WORKERS how many progressions run side by side.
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
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/SettingsFormat.h"
#include "platform/store/SettingsStore.h"
#include "support/TempDir.h"
#include "support/game/GameProcess.h"

namespace tc::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCyclesPerRun = 8;
/// Game seconds from one completion to the next (a completion, then the next level loads).
constexpr double kCycle = 0.25;
constexpr int kLastLevel = 20;

struct Totals {
  std::atomic<int> runs{0}, killed{0}, savesBeforeKills{0}, killsAfterASave{0}, killsDuringASave{0},
      failed{0};
  std::mutex m;
  std::vector<std::string> failures;
  void fail(const std::string& what) {
    ++failed;
    std::lock_guard lk(m);
    if (failures.size() < 20) failures.push_back(what);
  }
};

/// Reads and decodes one settings file; nothing when it is absent.
std::optional<std::map<std::string, int>> decodeFile(const fs::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  std::map<std::string, int> values;
  if (!SettingsFormat::decode(ss.str(), values, error)) return std::map<std::string, int>{{"<damaged>", 0}};
  return values;
}

/// One progression through the campaign, in its own data folder, run after run.
class Progression {
 public:
  Progression(fs::path dir, unsigned seed, Totals& totals)
      : dir_(std::move(dir)), rng_(seed), totals_(totals) {}

  /// Plays up to kCyclesPerRun completions from the stored level; kills the game after
  /// `killAfter` unless it ends first. Returns the wall time of the run.
  double run(std::optional<double> killAfter) {
    std::string error;
    auto stored = decodeFile(dir_ / "settings.dat", error);
    int level =
        stored ? std::clamp(stored->count("unlockedLevels") ? stored->at("unlockedLevels") : 1, 1, 99) : 1;
    if (level > kLastLevel) {  // the campaign is done: a new player
      fs::remove_all(dir_);
      level = 1;
    }
    fs::create_directories(dir_);
    // Left by a save that a kill interrupted; removed so that each run's own can be counted.
    fs::remove(dir_ / "settings.dat.tmp");
    const int cycles = std::min(kCyclesPerRun, kLastLevel + 1 - level);
    const fs::path script = dir_.string() + ".script";
    {
      std::ofstream s(script);
      for (int c = 0; c < cycles; ++c)
        s << "at " << 0.1 + kCycle * c << " call GamePlayManager.LevelComplete\n"
          << "at " << 0.2 + kCycle * c << " call GamePlayManager.restartGameWithAd\n";
    }
    const auto t0 = Clock::now();
    GameProcess game({"--level", std::to_string(level), "--seconds", std::to_string(kCycle * cycles + 0.1),
                      "--script", script.string(), "--data-dir", dir_.string(), "--seed",
                      std::to_string(rng_())});
    if (!game.started()) {
      totals_.fail("cannot start " + throttlePath());
      return 0;
    }
    if (killAfter) {
      game.readUntil(t0 +
                     std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*killAfter)));
      game.kill();
    }
    const int status = game.wait();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    ++totals_.runs;
    if (status != 0 && status != 128 + SIGKILL)
      totals_.fail("game exited with status " + std::to_string(status));
    check(game.lines(), status == 128 + SIGKILL);
    return wall;
  }

  std::mt19937& rng() { return rng_; }

 private:
  void check(const std::vector<nlohmann::json>& trace, bool killed) {
    // A save writes every value in memory: at a store_flush line all writes so far are on disk.
    std::map<std::string, int> written, saved;
    int saves = 0;
    for (const auto& l : trace) {
      const std::string kind = l.value("kind", "");
      if (kind == "store") written[l.value("key", "")] = l.value("value", 0);
      if (kind == "store_flush") {
        saved = written;
        ++saves;
      }
    }
    if (killed) {
      ++totals_.killed;
      totals_.savesBeforeKills += saves;
      if (saves > 0) ++totals_.killsAfterASave;
      if (fs::exists(dir_ / "settings.dat.tmp")) ++totals_.killsDuringASave;
    }
    std::string error;
    const auto main = decodeFile(dir_ / "settings.dat", error);
    const auto backup = decodeFile(dir_ / "settings.dat.bak", error);
    if (main && main->count("<damaged>")) totals_.fail("settings.dat does not decode: " + error);
    if (backup && backup->count("<damaged>")) totals_.fail("settings.dat.bak does not decode: " + error);
    if (!saved.empty() && !main) totals_.fail("settings.dat is missing after a reported save");
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find("damaged") != std::string::npos)
        totals_.fail("the store set a damaged file aside: " + e.path().string());
    std::vector<std::string> complaints;
    SettingsStore store(dir_, [&](const std::string& level, const std::string& text) {
      if (level == "error") complaints.push_back(text);
    });
    for (const auto& c : complaints) totals_.fail("loading: " + c);
    // Progress only grows here, and what was reported saved must be there.
    for (const auto& [key, value] : saved)
      if (store.getInt(key, -1) < value)
        totals_.fail(key + " is " + std::to_string(store.getInt(key, -1)) + " after the kill, but " +
                     std::to_string(value) + " had been saved");
  }

  fs::path dir_;
  std::mt19937 rng_;
  Totals& totals_;
};

TEST(SaveKillTest, KillsAtRandomMomentsLoseNoSavedProgress) {
  if (!longRunsEnabled()) GTEST_SKIP() << "a long run: ./test --long";
  const int kills = envInt("TC_KILL_RUNS", 1000);
  const int workers = std::max(
      1, envInt("TC_LONG_WORKERS", std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 2)));
  const unsigned seed =
      static_cast<unsigned>(envInt("TC_LONG_SEED", static_cast<int>(std::random_device{}())));
  TempDir root;
  Totals totals;

  // The kill moment is uniform over the length of an undisturbed run.
  Progression probe(root.path() / "probe", seed, totals);
  const double window = probe.run(std::nullopt);
  ASSERT_TRUE(totals.failures.empty()) << totals.failures.front();
  ASSERT_GT(window, 0);
  totals.runs = 0;

  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      Progression p(root.path() / ("player" + std::to_string(w)), seed + 7919u * (w + 1), totals);
      std::uniform_real_distribution<double> when(0.0, window);
      // Runs that end before their kill moment count as runs, not as kills.
      while (totals.killed < kills && totals.failed == 0) p.run(when(p.rng()));
    });
  }
  for (auto& t : threads) t.join();

  std::cout << "[ figures  ] " << totals.runs << " runs, " << totals.killed << " killed ("
            << totals.killsAfterASave << " after at least one save, " << totals.killsDuringASave
            << " in the middle of one), " << totals.savesBeforeKills
            << " saves reported before kills, window " << window << " s, seed " << seed << "\n";
  for (const auto& f : totals.failures) ADD_FAILURE() << f;
  EXPECT_GE(totals.killed, kills);
}

}  // namespace
}  // namespace tc::test
