// Frames of every level as a player sees them: the game at 1280x720 in a window (under Xvfb on
// llvmpipe without a GPU, DISPLAY set and SDL_VIDEODRIVER=x11; SDL's offscreen driver works
// too), each level started as a player would and ridden by the autopilot from the end of its
// story to the end of the race or ride. A frame is the game step, drawing it and waiting for GL
// to finish; every sixth game step is drawn, so a level's whole race is covered in a bounded
// time. Beside them, in the same run and window, the floor: an empty frame.
//
// Per level: mean, 99th percentile and share of frames over 16.7 ms, triangles submitted and
// draw calls per frame; then BM_WorstLevel repeats the figures of the level with the largest
// mean. draw_cpu_ms is the CPU time of every thread (llvmpipe's too) spent drawing a frame: on a
// loaded machine it follows the work where wall time follows the other programs. llvmpipe's thread
// count comes from LP_NUM_THREADS (bench/run runs this twice: default threads and 2).
// TC_BENCH_LEVELS=3,15 limits the run to those levels; TC_BENCH_QUALITY=low (or medium) plays them
// at that graphics preset (default: the scenes' own fog, as high).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/GameApp.h"
#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "game/state/UserSettings.h"
#include "game/world/DialogScript.h"
#include "platform/app/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Trace.h"
#include "platform/render/Renderer.h"
#include "platform/view/SceneRenderer.h"

namespace tc {
namespace {

constexpr double kBudgetMs = 1000.0 / 60.0;
/// Game steps per drawn frame, and the most frames drawn per level (two minutes of play).
constexpr int kStepsPerFrame = 6;
constexpr int kMaxFrames = 1200;
constexpr int kWarmUpFrames = 30;
using bench::Clock;
using bench::msSince;

/// CPU time of the whole process, every thread (the rasteriser's too), in milliseconds. On a loaded
/// machine it follows the work done where wall time follows the other programs.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

Renderer* sharedRenderer() {
  RendererConfig config;
  config.width = 1280;
  config.height = 720;
  config.headless = false;
  config.vsync = false;
  return bench::sharedRenderer(config, "level_frames_bench");
}

struct Figures {
  int level = 0;
  double mean = 0, p99 = 0, over = 0, triangles = 0, drawCalls = 0, drawCpu = 0;
  size_t frames = 0;
};
std::vector<Figures>& results() {
  static std::vector<Figures> r;
  return r;
}

Figures summarise(int level, std::vector<double> ms, double triangles, double drawCalls, double drawCpu) {
  Figures f;
  f.level = level;
  f.frames = ms.size();
  if (ms.empty()) return f;
  const size_t n = ms.size();
  const bench::Spread sp = bench::spread(std::move(ms), kBudgetMs);
  f.mean = sp.mean;
  f.p99 = sp.p99;
  f.over = sp.over;
  f.triangles = triangles / static_cast<double>(n);
  f.drawCalls = drawCalls / static_cast<double>(n);
  f.drawCpu = drawCpu / static_cast<double>(n);
  return f;
}

void report(benchmark::State& state, const Figures& f) {
  state.counters["level"] = f.level;
  state.counters["mean_ms"] = f.mean;
  state.counters["p99_ms"] = f.p99;
  state.counters["over_16_7ms_share"] = f.over;
  state.counters["triangles"] = f.triangles;
  state.counters["draw_calls"] = f.drawCalls;
  state.counters["draw_cpu_ms"] = f.drawCpu;
  state.counters["frames"] = static_cast<double>(f.frames);
}

/// The thread count, and the preset when one is asked for.
std::string threads() {
  const char* t = std::getenv("LP_NUM_THREADS");
  std::string out = t && *t ? t : "default";
  if (const char* q = std::getenv("TC_BENCH_QUALITY"); q && *q) out += std::string(" quality=") + q;
  return out;
}

void BM_EmptyFrame(benchmark::State& state) {
  Renderer* r = sharedRenderer();
  if (!r) return state.SkipWithError("no window with OpenGL 3.3");
  for (int i = 0; i < 30; ++i) bench::emptyFrameMs(*r);
  std::vector<double> ms;
  for (auto _ : state) {
    const double m = bench::emptyFrameMs(*r);
    state.SetIterationTime(m / 1000.0);
    ms.push_back(m);
  }
  report(state, summarise(0, ms, 0, 0, 0));
  state.SetLabel(std::string("LP_NUM_THREADS=") + threads());
}
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

/// The level's race or ride is under way: the story (if any) is over and the HUD is up.
bool riding(GamePlayManager* gpm) {
  if (!gpm || !gpm->started() || !gpm->mainCanvas || !gpm->mainCanvas->activeInHierarchy()) return false;
  const GameObject* box = gpm->dialogScript ? gpm->dialogScript->dialogBox.get() : nullptr;
  return !box || !box->activeInHierarchy();
}

bool over(GamePlayManager* gpm) {
  return (gpm->levelCompletePanel && gpm->levelCompletePanel->activeInHierarchy()) ||
         (gpm->levelFailPanel && gpm->levelFailPanel->activeInHierarchy());
}

void BM_Level(benchmark::State& state) {
  Renderer* r = sharedRenderer();
  if (!r) return state.SkipWithError("no window with OpenGL 3.3");
  const int level = static_cast<int>(state.range(0));
  Trace::setWriter([](const std::string&) {});
  Application::resetForTests();
  GameConstants::reset();
  Options o;
  o.headless = true;  // the game's own loop draws nothing: this benchmark draws into its window
  o.level = level;
  o.rider = 1;
  o.autopilot = true;
  o.dataDir = bench::freshDir("level-frames-bench").string();
  const char* quality = std::getenv("TC_BENCH_QUALITY");
  const int preset = quality ? UserSettings::qualityFromName(quality) : -1;
  if (preset >= 0) {
    o.display.quality = quality;
    r->setDrawDistance(static_cast<float>(UserSettings::preset(static_cast<Quality>(preset)).drawDistance));
  }
  auto app = std::make_unique<GameApp>(o);
  if (app->init() != 0) return state.SkipWithError("the level did not start");
  Engine& engine = app->engine();
  GamePlayManager* gpm = nullptr;
  // Through the story, undrawn: the bot taps through it.
  for (int i = 0; i < 60 * 300; ++i) {
    if (!app->step()) break;
    if (!gpm) gpm = engine.findObjectOfType<GamePlayManager>();
    if (riding(gpm)) break;
  }
  if (!riding(gpm)) return state.SkipWithError("the race or ride did not begin");
  SceneRenderer view(*r);
  std::vector<double> ms;
  ms.reserve(kMaxFrames);
  double triangles = 0, drawCalls = 0, drawCpu = 0;
  for (auto _ : state) {
    for (int i = -kWarmUpFrames; i < kMaxFrames && !over(gpm); ++i) {
      const auto t0 = Clock::now();
      bool alive = true;
      for (int s = 0; s < kStepsPerFrame && alive; ++s) alive = app->step();
      if (!alive) break;
      const double stepMs = msSince(t0) / kStepsPerFrame;
      const auto t1 = Clock::now();
      const double cpu0 = processCpuMs();
      view.render(engine);
      r->finish();
      if (i < 0) continue;
      drawCpu += processCpuMs() - cpu0;
      // One game step and one drawn frame: what a frame costs at 60 fps.
      ms.push_back(stepMs + msSince(t1));
      triangles += static_cast<double>(r->stats().triangles);
      drawCalls += r->stats().drawCalls;
    }
    // The benchmark's own time column shows the mean frame.
    double sum = 0;
    for (double m : ms) sum += m;
    state.SetIterationTime(ms.empty() ? 1e-3 : sum / static_cast<double>(ms.size()) / 1000.0);
  }
  const Figures f = summarise(level, ms, triangles, drawCalls, drawCpu);
  results().push_back(f);
  report(state, f);
  state.SetLabel(std::string("LP_NUM_THREADS=") + threads());
  app->shutdown();
  Trace::setWriter({});
}

void BM_WorstLevel(benchmark::State& state) {
  const auto& all = results();
  const Figures* worst = all.empty() ? nullptr : &all[0];
  for (const Figures& f : all)
    if (f.mean > worst->mean) worst = &f;
  for (auto _ : state) state.SetIterationTime(worst ? worst->mean / 1000.0 : 1e-3);
  if (!worst) return state.SkipWithError("no level was measured");
  report(state, *worst);
  std::ostringstream label;
  label << "level " << worst->level << " of " << all.size() << " measured, LP_NUM_THREADS=" << threads();
  state.SetLabel(label.str());
}

}  // namespace
}  // namespace tc

int main(int argc, char** argv) {
  using namespace tc;
  auto* b = benchmark::RegisterBenchmark("BM_Level", BM_Level);
  for (int n : bench::levels()) b->Arg(n);
  b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_WorstLevel", BM_WorstLevel)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
