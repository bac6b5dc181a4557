// "GamePlay" load time for every level, beside its floor (reading and parsing the scene and
// level files it is built from), heap allocations per steady-state frame in the heaviest
// race (19) and the heaviest ride (20), after warm-up (the target is 0), and the memory held
// level after level in one process (no growth from one pass over the levels to the next).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "BenchSupport.h"
#include "app/GameApp.h"
#include "game/state/GameConstants.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "support/CountingAllocator.h"
#include "support/TempDir.h"

namespace {

constexpr int kLevels = 20;
const std::string kContent = std::string(TC_SOURCE_DIR) + "/content";

using tc::bench::Clock;
using tc::bench::msSince;

/// The game in this process, headless, with a fresh data folder, started in one level.
class GameRun {
 public:
  explicit GameRun(int level) : dir_("tc-load-bench-" + std::to_string(level)) {
    tc::Options o;
    o.headless = true;
    o.level = level;
    o.rider = 1;
    o.seed = 1;
    o.dataDir = dir_.str();
    o.contentDir = kContent;
    app_ = std::make_unique<tc::GameApp>(o);
    ok_ = app_->init() == 0;
    tc::Log::setEchoErrors(false);
  }
  ~GameRun() {
    if (app_) app_->shutdown();
    app_.reset();
    tc::GameConstants::reset();
  }
  bool ok() const { return ok_; }
  tc::GameApp& app() { return *app_; }

 private:
  tc::test::TempDir dir_;  // outlives app_
  std::unique_ptr<tc::GameApp> app_;
  bool ok_ = false;
};

std::string levelFile(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "/levels/level%02d.json", level);
  return kContent + name;
}

/// Builds and activates "GamePlay" for each level in turn and runs its first frame; the
/// iteration's time is that of the slowest level.
void BM_GamePlayLoad(benchmark::State& state) {
  GameRun run(1);
  if (!run.ok()) {
    state.SkipWithError("the game did not start");
    return;
  }
  double worst = 0, sum = 0;
  int worstLevel = 0, loads = 0;
  for (auto _ : state) {
    double iterationWorst = 0;
    for (int level = 1; level <= kLevels; ++level) {
      tc::GameConstants::activeLevel = level;
      tc::GameConstants::activeCharacter = 1;
      const auto t0 = Clock::now();
      run.app().engine().loadSceneNow("GamePlay");
      run.app().step();
      const double ms = msSince(t0);
      sum += ms;
      ++loads;
      iterationWorst = std::max(iterationWorst, ms);
      if (ms > worst) {
        worst = ms;
        worstLevel = level;
      }
    }
    state.SetIterationTime(iterationWorst / 1e3);
  }
  state.counters["worst_ms"] = worst;
  state.counters["worst_level"] = worstLevel;
  state.counters["mean_ms"] = loads ? sum / loads : 0;
}
BENCHMARK(BM_GamePlayLoad)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

/// The floor: reading and parsing the files "GamePlay" is built from (its scene, the shared
/// materials, a level).
void BM_GamePlayFiles(benchmark::State& state) {
  tc::SceneLoader loader(kContent);
  int level = 0;
  for (auto _ : state) {
    level = level % kLevels + 1;
    benchmark::DoNotOptimize(loader.readJson(kContent + "/scenes/GamePlay.json"));
    benchmark::DoNotOptimize(loader.readJson(kContent + "/materials.json"));
    benchmark::DoNotOptimize(loader.readJson(levelFile(level)));
  }
}
BENCHMARK(BM_GamePlayFiles)->Unit(benchmark::kMillisecond);

/// Heap allocations on the frame loop's thread per frame, over 600 frames after 600 of
/// warm-up, with the bot riding when it is available (otherwise the bike waits at the start).
void BM_SteadyFrameAllocations(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  GameRun run(level);
  if (!run.ok()) {
    state.SkipWithError("the game did not start");
    return;
  }
  std::string err;
  if (run.app().scenario().hooks.autopilot) run.app().scenario().parse("at 0 autopilot on\n", "bench", err);
  for (int i = 0; i < 600; ++i) run.app().step();
  long frames = 0, allocations = 0;
  for (auto _ : state) {
    const long before = g_allocations.load();
    t_counting = true;
    const bool running = run.app().step();
    t_counting = false;
    allocations += g_allocations.load() - before;
    ++frames;
    if (!running) {
      state.SkipWithError("the run ended");
      break;
    }
  }
  state.counters["allocs_per_frame"] =
      frames ? static_cast<double>(allocations) / static_cast<double>(frames) : -1;
  state.counters["autopilot"] = run.app().scenario().hooks.autopilot ? 1 : 0;
}
BENCHMARK(BM_SteadyFrameAllocations)->Arg(19)->Arg(20)->Iterations(600)->Unit(benchmark::kMicrosecond);

/// A line of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
double statusMb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
  return 0;
}
double heapMb() {
  return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

/// Every level in one process, played for five seconds each, three times over: the heap in use
/// and the resident memory after each level. A level that leaves something behind shows as
/// growth from one pass to the next (`heap_growth_mb`: the largest rise of the heap after a
/// level from the first pass to the third; `rss_growth_mb`: of the resident memory from the
/// second pass to the third, once the largest level has been through); `peak_rss_mb` is the
/// process's high-water mark, the floor `start_rss_mb` what it held before the first level.
void BM_LevelToLevelMemory(benchmark::State& state) {
  GameRun run(1);
  if (!run.ok()) {
    state.SkipWithError("the game did not start");
    return;
  }
  const double startRss = statusMb("VmRSS");
  constexpr int kPasses = 3;
  double heap[kPasses][kLevels] = {}, rss[kPasses][kLevels] = {};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int pass = 0; pass < kPasses; ++pass)
      for (int level = 1; level <= kLevels; ++level) {
        tc::GameConstants::activeLevel = level;
        tc::GameConstants::activeCharacter = 1;
        run.app().engine().loadSceneNow("GamePlay");
        for (int frame = 0; frame < 300; ++frame) run.app().step();
        heap[pass][level - 1] = heapMb();
        rss[pass][level - 1] = statusMb("VmRSS");
      }
    state.SetIterationTime(msSince(t0) / 1e3);
  }
  double heapGrowth = 0, rssGrowth = 0, heapMost = 0;
  for (int level = 0; level < kLevels; ++level) {
    heapGrowth = std::max(heapGrowth, heap[kPasses - 1][level] - heap[0][level]);
    rssGrowth = std::max(rssGrowth, rss[kPasses - 1][level] - rss[kPasses - 2][level]);
    for (int pass = 0; pass < kPasses; ++pass) heapMost = std::max(heapMost, heap[pass][level]);
  }
  state.counters["heap_growth_mb"] = heapGrowth;
  state.counters["rss_growth_mb"] = rssGrowth;
  state.counters["heap_after_level_max_mb"] = heapMost;
  state.counters["peak_rss_mb"] = statusMb("VmHWM");
  state.counters["start_rss_mb"] = startRss;
}
BENCHMARK(BM_LevelToLevelMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
