// Frames of the real game at 1280x720 headless on whatever GL the machine has (llvmpipe without
// a GPU): the gameplay scene of the heaviest level (the one with the most meshes drawn), loaded
// through the app as a player would start it, drawn by the scene renderer while the game runs.
// Beside it, in the same run, the floor: an empty frame. Reports the mean fps, percentiles, the
// share of frames over the 16.7 ms budget, and the same for whole frames (game step + drawing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/GameApp.h"
#include "game/state/GameConstants.h"
#include "game/state/UserSettings.h"
#include "game/world/levelgen/TrackBuilder.h"
#include "platform/app/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/render/Renderer.h"
#include "platform/view/SceneRenderer.h"

namespace tc {
namespace {

constexpr double kBudgetMs = 1000.0 / 60.0;
using bench::Clock;
using bench::msSince;

Renderer* sharedRenderer() {
  RendererConfig config;
  config.headless = true;
  return bench::sharedRenderer(config, "frame_render_bench");
}

std::unique_ptr<GameApp> startLevel(int level, const std::string& quality = {}) {
  Application::resetForTests();
  GameConstants::reset();
  Options o;
  o.display.quality = quality;
  o.headless = true;
  o.level = level;
  o.rider = 1;
  o.dataDir = bench::freshDir("frame-render-bench").string();
  auto app = std::make_unique<GameApp>(o);
  if (app->init() != 0) return nullptr;
  return app;
}

/// The level whose gameplay scene draws the most meshes two seconds in.
int heaviestLevel(Renderer& r, size_t* draws) {
  int best = 1;
  *draws = 0;
  for (int level = 1; level <= 20; ++level) {
    auto app = startLevel(level);
    if (!app) continue;
    for (int i = 0; i < 120; ++i) app->step();
    SceneRenderer view(r);
    view.render(app->engine());
    if (view.meshDraws() > *draws) {
      *draws = view.meshDraws();
      best = level;
    }
    app->shutdown();
  }
  return best;
}

void report(benchmark::State& state, const std::string& prefix, std::vector<double> ms) {
  if (ms.empty()) return;
  double sum = 0;
  int over = 0;
  for (double m : ms) {
    sum += m;
    over += m > kBudgetMs;
  }
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
  };
  state.counters[prefix + "fps"] = 1000.0 * static_cast<double>(ms.size()) / sum;
  state.counters[prefix + "p50_ms"] = pct(0.5);
  state.counters[prefix + "p95_ms"] = pct(0.95);
  state.counters[prefix + "p99_ms"] = pct(0.99);
  state.counters[prefix + "max_ms"] = ms.back();
  state.counters[prefix + "over_16_7ms_share"] = static_cast<double>(over) / static_cast<double>(ms.size());
}

void BM_EmptyFrame(benchmark::State& state) {
  Renderer* r = sharedRenderer();
  if (!r) return state.SkipWithError("no GL context");
  std::vector<double> ms;
  for (int i = 0; i < 10; ++i) bench::emptyFrameMs(*r);
  for (auto _ : state) {
    const double m = bench::emptyFrameMs(*r);
    state.SetIterationTime(m / 1000.0);
    ms.push_back(m);
  }
  report(state, "", ms);
}
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

/// The heaviest level at a quality preset ("": the stored default, high): the draw distance and
/// fog the window would apply, the scenery density the level is built with.
void heaviestLevelAt(benchmark::State& state, const std::string& quality) {
  Renderer* r = sharedRenderer();
  if (!r) return state.SkipWithError("no GL context");
  Trace::setWriter([](const std::string&) {});
  size_t draws = 0;
  const int level = heaviestLevel(*r, &draws);
  auto app = startLevel(level, quality);
  if (!app) return state.SkipWithError("the level did not start");
  SceneRenderer view(*r);
  if (auto* s = app->engine().service<UserSettings>()) {
    r->setDrawDistance(static_cast<float>(s->get(Setting::DrawDistance)));
    view.detail.fog = s->get(Setting::Fog) != 0;
  }
  // Warm-up: uploads, shader variants, buffer growth; then into the level.
  for (int i = 0; i < 60; ++i) {
    app->step();
    view.render(app->engine());
  }
  r->finish();
  std::vector<double> renderMs, frameMs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!app->step()) break;
    const auto t1 = Clock::now();
    view.render(app->engine());
    r->finish();
    const double rm = msSince(t1);
    state.SetIterationTime(rm / 1000.0);
    renderMs.push_back(rm);
    frameMs.push_back(msSince(t0));
  }
  state.counters["level"] = level;
  state.counters["mesh_draws"] = static_cast<double>(view.meshDraws());
  state.counters["instances_drawn"] = r->stats().instances;
  state.counters["draw_calls"] = r->stats().drawCalls;
  state.counters["ui_quads"] = r->stats().uiQuads;
  report(state, "", renderMs);
  report(state, "whole_frame_", frameMs);
  app->shutdown();
  Trace::setWriter({});
  TrackBuilder::sceneryDensity = 1.0f;
  r->setDrawDistance(0.0f);
}

void BM_HeaviestLevel(benchmark::State& state) {
  heaviestLevelAt(state, "");
}
BENCHMARK(BM_HeaviestLevel)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

/// The "low" preset, which is meant to hold 60 fps at 1280x720 on a 2-core software renderer
/// (LP_NUM_THREADS=2 taskset -c 0,1 for that figure).
void BM_HeaviestLevelLowQuality(benchmark::State& state) {
  heaviestLevelAt(state, "low");
}
BENCHMARK(BM_HeaviestLevelLowQuality)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tc

BENCHMARK_MAIN();
