// Replays of every level, recorded by the bot playing the whole campaign (--autoplay) once:
// verifying each level's best run (--verify-replay, headless) against real time, beside the
// floor of riding the same level headless by the bot for as long; and the replay files' sizes.
// The executable is found beside this benchmark's build folder, or at $TC_THROTTLE.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessRun.h"
#include "game/state/ReplayFile.h"
#include "platform/core/Time.h"

namespace {

using tc::bench::throttle;

namespace fs = std::filesystem;

/// Runs a program with its output discarded; returns its exit status (-1 if it did not exit) and
/// the wall time in `seconds`.
int run(const std::vector<std::string>& args, double& seconds) {
  const tc::bench::Outcome o = tc::bench::runProcess(args);
  seconds = o.seconds;
  return o.status;
}

/// The campaign's replays, recorded once for every benchmark of this file.
struct Recorded {
  fs::path dir;
  std::string error;
  std::vector<tc::ReplayRun> runs;  ///< best run of level 1..20, by index
  std::vector<uintmax_t> bytes;

  std::string file(int level) const {
    char name[32];
    std::snprintf(name, sizeof name, "best-level-%02d.tcr", level);
    return (dir / "replays" / name).string();
  }

  static const Recorded& get() {
    static Recorded r = [] {
      Recorded out;
      out.dir = tc::bench::freshDir("replay-bench");
      double s = 0;
      const int status = run(
          {throttle(), "--headless", "--autoplay", "--seconds", "7200", "--data-dir", out.dir.string()}, s);
      if (status != 0) out.error = "--autoplay exit status " + std::to_string(status);
      for (int level = 1; level <= 20 && out.error.empty(); ++level) {
        tc::ReplayRun r;
        std::string err;
        if (!r.load(out.file(level), err)) out.error = err;
        out.runs.push_back(r);
        out.bytes.push_back(fs::file_size(out.file(level)));
      }
      return out;
    }();
    return r;
  }

  ~Recorded() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

double gameSeconds(const tc::ReplayRun& r) {
  return r.resultStep * tc::Time::kFixedDeltaTime;
}

/// Every level's best run verified; figures for the slowest verification against real time.
void BM_VerifyReplay(benchmark::State& state) {
  const Recorded& rec = Recorded::get();
  if (!rec.error.empty()) {
    state.SkipWithError(rec.error.c_str());
    return;
  }
  double worst = 1e30, total = 0, game = 0;
  int worstLevel = 0;
  for (auto _ : state) {
    for (int level = 1; level <= 20; ++level) {
      double s = 0;
      if (int st = run({throttle(), "--verify-replay", rec.file(level)}, s); st != 0) {
        state.SkipWithError(
            ("level " + std::to_string(level) + ": exit status " + std::to_string(st)).c_str());
        return;
      }
      const double speed = gameSeconds(rec.runs[static_cast<size_t>(level - 1)]) / s;
      if (speed < worst) worst = speed, worstLevel = level;
      total += s;
      game += gameSeconds(rec.runs[static_cast<size_t>(level - 1)]);
    }
    state.SetIterationTime(total);
  }
  state.counters["speed_x"] = worst;
  state.counters["worst_level"] = worstLevel;
  state.counters["all_levels_speed_x"] = game / total;
}
BENCHMARK(BM_VerifyReplay)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

/// The floor: each level ridden headless by the bot for as long as its replay lasts.
void BM_RideHeadlessFloor(benchmark::State& state) {
  const Recorded& rec = Recorded::get();
  if (!rec.error.empty()) {
    state.SkipWithError(rec.error.c_str());
    return;
  }
  double worst = 1e30, total = 0, game = 0;
  const fs::path data = rec.dir / "floor";
  for (auto _ : state) {
    for (int level = 1; level <= 20; ++level) {
      const double g = gameSeconds(rec.runs[static_cast<size_t>(level - 1)]);
      double s = 0;
      run({throttle(), "--headless", "--level", std::to_string(level), "--autopilot", "--seconds",
           std::to_string(g), "--data-dir", data.string()},
          s);
      worst = std::min(worst, g / s);
      total += s;
      game += g;
    }
    state.SetIterationTime(total);
  }
  state.counters["speed_x"] = worst;
  state.counters["all_levels_speed_x"] = game / total;
}
BENCHMARK(BM_RideHeadlessFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

/// Replay file sizes: the largest of all levels and the longest level's.
void BM_ReplaySize(benchmark::State& state) {
  const Recorded& rec = Recorded::get();
  if (!rec.error.empty()) {
    state.SkipWithError(rec.error.c_str());
    return;
  }
  size_t longest = 0, largest = 0;
  for (auto _ : state)
    for (size_t i = 0; i < rec.runs.size(); ++i) {
      if (gameSeconds(rec.runs[i]) > gameSeconds(rec.runs[longest])) longest = i;
      if (rec.bytes[i] > rec.bytes[largest]) largest = i;
    }
  state.counters["largest_kb"] = static_cast<double>(rec.bytes[largest]) / 1000.0;
  state.counters["largest_level"] = static_cast<double>(largest + 1);
  state.counters["longest_level"] = static_cast<double>(longest + 1);
  state.counters["longest_level_s"] = gameSeconds(rec.runs[longest]);
  state.counters["longest_level_kb"] = static_cast<double>(rec.bytes[longest]) / 1000.0;
  state.counters["kb_per_2_minutes"] =
      static_cast<double>(rec.bytes[longest]) / 1000.0 * 120.0 / gameSeconds(rec.runs[longest]);
}
BENCHMARK(BM_ReplaySize)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
