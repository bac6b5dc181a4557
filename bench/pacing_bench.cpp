// Frame pacing as a player sees it: the game in a real window (under Xvfb on llvmpipe, DISPLAY set
// and SDL_VIDEODRIVER=x11), its own paced loop, every swap's time recorded. Each level is started as
// a player would and ridden by the autopilot; its story runs unpaced and undrawn-when-behind, then
// kFrames frames are presented at the game's own cadence. Beside them, in the same run, the floor:
// empty frames presented by the same wait-before-swap in a window of the same size, which is as
// even as this machine's scheduler lets any sleeping loop be.
//
// Per level: the presented interval's mean and 99th percentile, the share of intervals over 20 ms
// (a frame a player sees twice at 60 Hz) and the worst interval; BM_WorstLevel repeats the level
// with the largest p99. BM_Auto1080Level rides each level again in a 1920x1080 window with the
// automatic render scale and reports the presented frame rate, the same interval figures and the
// mean 3D scale of the frames shown (after kAutoWarmUpFrames for the scale to settle);
// BM_Auto1080 repeats the level with the lowest rate, and BM_EmptyFramePaced1080 is their floor:
// empty frames paced in a window of that size. BM_WindowFirstFrame is the time from making the game to its
// first swap in the window (0: the splash, N: --level N), the process's own start not counted. llvmpipe's
// thread count comes from LP_NUM_THREADS; TC_BENCH_LEVELS=3,15 limits the run to those levels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "app/GameApp.h"
#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "game/world/DialogScript.h"
#include "platform/app/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Trace.h"
#include "platform/render/Renderer.h"

namespace tc {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 600;
constexpr int kWarmUpFrames = 30;
/// Frames for the automatic scale to find its level before the 1080p figures are taken.
constexpr int kAutoWarmUpFrames = 240;
constexpr double kLongMs = 20.0;

struct Figures {
  int level = 0;
  double mean = 0, p99 = 0, over = 0, worst = 0;
  size_t intervals = 0;
  double fps = 0;        ///< frames presented per second of wall time
  double meanScale = 1;  ///< mean 3D scale of the frames presented
};
std::vector<Figures>& results() {
  static std::vector<Figures> r;
  return r;
}
std::vector<Figures>& autoResults() {
  static std::vector<Figures> r;
  return r;
}

/// Intervals between successive swap times, in milliseconds.
Figures summarise(int level, const std::vector<Clock::time_point>& swaps) {
  Figures f;
  f.level = level;
  std::vector<double> ms;
  for (size_t i = 1; i < swaps.size(); ++i)
    ms.push_back(std::chrono::duration<double, std::milli>(swaps[i] - swaps[i - 1]).count());
  f.intervals = ms.size();
  if (ms.empty()) return f;
  f.fps =
      static_cast<double>(ms.size()) / std::chrono::duration<double>(swaps.back() - swaps.front()).count();
  const bench::Spread sp = bench::spread(std::move(ms), kLongMs);
  f.mean = sp.mean;
  f.p99 = sp.p99;
  f.over = sp.over;
  f.worst = sp.worst;
  return f;
}

void report(benchmark::State& state, const Figures& f) {
  state.counters["level"] = f.level;
  state.counters["interval_mean_ms"] = f.mean;
  state.counters["interval_p99_ms"] = f.p99;
  state.counters["over_20ms_share"] = f.over;
  state.counters["interval_max_ms"] = f.worst;
  state.counters["intervals"] = static_cast<double>(f.intervals);
  state.counters["fps"] = f.fps;
  state.counters["mean_scale"] = f.meanScale;
  const char* t = std::getenv("LP_NUM_THREADS");
  state.SetLabel(std::string("LP_NUM_THREADS=") + (t && *t ? t : "default"));
}

std::string dataDir() {
  auto p = std::filesystem::temp_directory_path() / "tc-pacing-bench";
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

std::vector<Clock::time_point>& swaps() {
  static std::vector<Clock::time_point> s;
  return s;
}

/// The floor: empty frames, each swap preceded by a sleep until its due time, as the game does.
void emptyFramesPaced(benchmark::State& state, int width, int height) {
  RendererConfig config;
  config.width = width;
  config.height = height;
  config.headless = false;
  config.vsync = false;
  std::string error;
  auto r = Renderer::create(config, &error);
  if (!r) return state.SkipWithError(("no window with OpenGL 3.3: " + error).c_str());
  const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
  Clock::time_point due = Clock::now();
  r->setBeforeSwap([&] {
    due += step;
    std::this_thread::sleep_until(due);
  });
  swaps().clear();
  Renderer::swapObserver = [] { swaps().push_back(Clock::now()); };
  for (auto _ : state) {
    for (int i = 0; i < kWarmUpFrames + kFrames; ++i) {
      if (i == kWarmUpFrames) swaps().clear();
      r->beginFrame();
      r->endFrame();
    }
    state.SetIterationTime(1.0 / 60.0);
  }
  Renderer::swapObserver = {};
  report(state, summarise(0, swaps()));
}

void BM_EmptyFramePaced(benchmark::State& state) {
  emptyFramesPaced(state, 1280, 720);
}
void BM_EmptyFramePaced1080(benchmark::State& state) {
  emptyFramesPaced(state, 1920, 1080);
}

bool riding(GamePlayManager* gpm) {
  if (!gpm || !gpm->started() || !gpm->mainCanvas || !gpm->mainCanvas->activeInHierarchy()) return false;
  const GameObject* box = gpm->dialogScript ? gpm->dialogScript->dialogBox.get() : nullptr;
  return !box || !box->activeInHierarchy();
}

/// The game in a window of `width` x `height` with `level` started and the autopilot riding it,
/// through its story; null (the benchmark skipped with the reason) when it did not get there.
/// `renderScale`: as --render-scale (-1: the stored setting, 0: auto).
std::unique_ptr<GameApp> startRiding(benchmark::State& state, int level, int width, int height,
                                     int renderScale) {
  Trace::setWriter([](const std::string&) {});
  Application::resetForTests();
  GameConstants::reset();
  Options o;
  o.headless = false;
  o.level = level;
  o.rider = 1;
  o.autopilot = true;
  o.dataDir = dataDir();
  o.display.windowWidth = width;
  o.display.windowHeight = height;
  o.display.renderScale = renderScale;
  auto app = std::make_unique<GameApp>(o);
  if (app->init() != 0) {
    state.SkipWithError("the level did not start");
    return nullptr;
  }
  Engine& engine = app->engine();
  GamePlayManager* gpm = nullptr;
  // Through the story as fast as the loop goes: the pacer skips drawing while it is behind.
  app->paceScale() = 100.0;
  for (int i = 0; i < 60 * 300; ++i) {
    if (!app->step()) break;
    if (!gpm) gpm = engine.findObjectOfType<GamePlayManager>();
    if (riding(gpm)) break;
  }
  if (!riding(gpm)) {
    app->shutdown();
    state.SkipWithError("the race or ride did not begin");
    return nullptr;
  }
  app->paceScale() = 1.0;
  return app;
}

/// Presents `warmUp` then kFrames frames at the game's own pace; the figures of the latter.
Figures ridePaced(benchmark::State& state, GameApp& app, int level, int warmUp) {
  swaps().clear();
  std::vector<double> scales;
  const Renderer* r = app.engine().service<Renderer>();
  Renderer::swapObserver = [&] {
    swaps().push_back(Clock::now());
    scales.push_back(r ? r->stats().sceneScale : 1.0);
  };
  for (auto _ : state) {
    for (int i = 0; i < warmUp + kFrames; ++i) {
      if (i == warmUp) {
        swaps().clear();
        scales.clear();
      }
      if (!app.step()) break;
    }
    state.SetIterationTime(1.0 / 60.0);
  }
  Renderer::swapObserver = {};
  Figures f = summarise(level, swaps());
  if (!scales.empty()) {
    double sum = 0;
    for (double v : scales) sum += v;
    f.meanScale = sum / static_cast<double>(scales.size());
  }
  return f;
}

void BM_LevelPacing(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  auto app = startRiding(state, level, 1280, 720, -1);
  if (!app) return;
  const Figures f = ridePaced(state, *app, level, kWarmUpFrames);
  results().push_back(f);
  report(state, f);
  app->shutdown();
  Trace::setWriter({});
}

void BM_Auto1080Level(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  // TC_BENCH_RENDER_SCALE=50..100 rides at that fixed scale instead, for comparison.
  const char* fixed = std::getenv("TC_BENCH_RENDER_SCALE");
  auto app = startRiding(state, level, 1920, 1080, fixed && *fixed ? std::atoi(fixed) : 0);
  if (!app) return;
  const Figures f = ridePaced(state, *app, level, kAutoWarmUpFrames);
  autoResults().push_back(f);
  report(state, f);
  app->shutdown();
  Trace::setWriter({});
}

/// The 1080p level with the lowest presented frame rate.
void BM_Auto1080(benchmark::State& state) {
  const auto& all = autoResults();
  const Figures* worst = all.empty() ? nullptr : &all[0];
  for (const Figures& f : all)
    if (f.fps < worst->fps) worst = &f;
  for (auto _ : state) state.SetIterationTime(1.0 / 60.0);
  if (!worst) return state.SkipWithError("no level was measured");
  report(state, *worst);
  double scaleSum = 0;
  for (const Figures& f : all) scaleSum += f.meanScale;
  state.counters["levels"] = static_cast<double>(all.size());
  state.counters["mean_scale_all_levels"] = scaleSum / static_cast<double>(all.size());
}

void BM_WindowFirstFrame(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Trace::setWriter([](const std::string&) {});
    Application::resetForTests();
    GameConstants::reset();
    Options o;
    o.headless = false;
    if (level > 0) o.level = level;
    o.dataDir = dataDir();
    o.display.windowWidth = 1280;
    o.display.windowHeight = 720;
    bool shown = false;
    Clock::time_point first;
    Renderer::swapObserver = [&] {
      if (!shown) first = Clock::now();
      shown = true;
    };
    const auto t0 = Clock::now();
    auto app = std::make_unique<GameApp>(o);
    if (app->init() != 0) {
      Renderer::swapObserver = {};
      return state.SkipWithError("the game did not start");
    }
    for (int i = 0; i < 600 && !shown && app->step(); ++i) {
    }
    Renderer::swapObserver = {};
    if (!shown) return state.SkipWithError("no frame was shown");
    state.SetIterationTime(std::chrono::duration<double>(first - t0).count());
    app->shutdown();
    app.reset();
    Trace::setWriter({});
  }
}

void BM_WorstLevel(benchmark::State& state) {
  const auto& all = results();
  const Figures* worst = all.empty() ? nullptr : &all[0];
  for (const Figures& f : all)
    if (f.p99 > worst->p99) worst = &f;
  for (auto _ : state) state.SetIterationTime(1.0 / 60.0);
  if (!worst) return state.SkipWithError("no level was measured");
  report(state, *worst);
}

}  // namespace
}  // namespace tc

int main(int argc, char** argv) {
  using namespace tc;
  benchmark::RegisterBenchmark("BM_EmptyFramePaced", BM_EmptyFramePaced)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_WindowFirstFrame", BM_WindowFirstFrame)
      ->Arg(0)
      ->Arg(4)
      ->UseManualTime()
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);
  auto* b = benchmark::RegisterBenchmark("BM_LevelPacing", BM_LevelPacing);
  for (int n : bench::levels()) b->Arg(n);
  b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_WorstLevel", BM_WorstLevel)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_EmptyFramePaced1080", BM_EmptyFramePaced1080)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  auto* a = benchmark::RegisterBenchmark("BM_Auto1080Level", BM_Auto1080Level);
  for (int n : bench::levels()) a->Arg(n);
  a->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Auto1080", BM_Auto1080)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
