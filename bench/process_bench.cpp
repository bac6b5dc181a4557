// Whole-process figures of the release executable (found beside this benchmark's build folder,
// or at $TC_THROTTLE): cold start to the first frame beside starting /bin/true; peak resident
// memory in each level beside the engine alone in the splash scene; and the speed of the
// headless campaign (game time / wall time), when --autoplay exists.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ProcessRun.h"
#include "support/TempDir.h"

namespace {

using tc::bench::Outcome;
using tc::bench::runProcess;
using tc::bench::throttle;

namespace fs = std::filesystem;

/// The data folder of the runs, removed afterwards.
struct DataDir : tc::test::TempDir {
  DataDir() : TempDir("tc-process-bench") {}
};

std::string describe(const Outcome& o) {
  return o.signal ? "killed by signal " + std::to_string(o.signal)
                  : "exit status " + std::to_string(o.status);
}

std::vector<std::string> headless(const DataDir& data, std::vector<std::string> extra) {
  std::vector<std::string> args = {throttle(), "--headless", "--data-dir", data.str()};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

void runTimed(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    const Outcome o = runProcess(args);
    if (o.status != 0) {
      state.SkipWithError((describe(o) + " from " + args[0]).c_str());
      break;
    }
    state.SetIterationTime(o.seconds);
  }
}

/// Process start, content and settings read, the splash scene built and its first frame run.
void BM_ColdStart(benchmark::State& state) {
  DataDir data;
  runTimed(state, headless(data, {"--seconds", "0.01"}));
}
BENCHMARK(BM_ColdStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

/// The floor: starting a process that does nothing.
void BM_ProcessFloor(benchmark::State& state) {
  runTimed(state, {"/bin/true"});
}
BENCHMARK(BM_ProcessFloor)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

/// Peak resident memory of one second in each level; the iteration's time is the run's.
void BM_LevelResidentMemory(benchmark::State& state) {
  DataDir data;
  double worst = 0;
  int worstLevel = 0;
  for (auto _ : state) {
    for (int level = 1; level <= 20; ++level) {
      const Outcome o = runProcess(headless(data, {"--level", std::to_string(level), "--seconds", "1"}));
      if (o.status != 0) {
        state.SkipWithError(
            ("level " + std::to_string(level) + ": exit status " + std::to_string(o.status)).c_str());
        return;
      }
      if (o.peakRssMb > worst) {
        worst = o.peakRssMb;
        worstLevel = level;
      }
    }
    state.SetIterationTime(1);
  }
  state.counters["peak_rss_mb"] = worst;
  state.counters["worst_level"] = worstLevel;
}
BENCHMARK(BM_LevelResidentMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

/// The floor: the engine and its services alone, one second in the splash scene.
void BM_SplashResidentMemory(benchmark::State& state) {
  DataDir data;
  double peak = 0;
  for (auto _ : state) {
    const Outcome o = runProcess(headless(data, {"--seconds", "1"}));
    if (o.status != 0) {
      state.SkipWithError("the splash run failed");
      return;
    }
    peak = o.peakRssMb;
    state.SetIterationTime(1);
  }
  state.counters["peak_rss_mb"] = peak;
}
BENCHMARK(BM_SplashResidentMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

/// The whole campaign played by the bot: loop time reached (the last trace line's "t") over
/// wall time, and whether it won every level. Skipped while the executable has no --autoplay.
void BM_AutoplayCampaign(benchmark::State& state) {
  DataDir data;
  const std::string trace = data.str() + "/trace.jsonl";
  double speed = 0, gameSeconds = 0, rss = 0;
  bool won = false;
  for (auto _ : state) {
    const Outcome o = runProcess(headless(data, {"--autoplay", "--seconds", "7200", "--trace", trace}));
    if (o.status == 2) {
      state.SkipWithError("--autoplay is not available");
      return;
    }
    // 1: the bot lost a level; the speed still counts.
    if (o.status != 0 && o.status != 1) {
      state.SkipWithError(describe(o).c_str());
      return;
    }
    won = o.status == 0;
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line))
      if (!line.empty()) last = line;
    gameSeconds = last.empty() ? 0 : nlohmann::json::parse(last).value("t", 0.0);
    speed = o.seconds > 0 ? gameSeconds / o.seconds : 0;
    rss = o.peakRssMb;
    state.SetIterationTime(o.seconds);
  }
  state.counters["game_s"] = gameSeconds;
  state.counters["speed_x"] = speed;
  state.counters["won"] = won ? 1 : 0;
  state.counters["peak_rss_mb"] = rss;  // every level in one process
}
BENCHMARK(BM_AutoplayCampaign)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
