// Frame cost of a running race with all its components (the heaviest race, level 19: seven
// rivals with their overtake triggers, lap and mid triggers, countdown done, timer running),
// headless, before rendering; beside the floor of a bare physics world holding the same bodies,
// stepped at the same rate. The target is 0.3 ms per frame on one core. BM_RaceFixedStep runs the
// same race with frames of one fixed step (0.02 s) each: logic and physics per fixed step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "app/GameApp.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/TempDir.h"

namespace {

constexpr int kLevel = 19;
constexpr double kDt = 1.0 / 60.0;
/// Frames of one measured stretch of race; the race is set up afresh (untimed) after each.
constexpr int kStretch = 1200;

class RaceRun {
 public:
  explicit RaceRun(double dt = kDt) {
    tc::Options o;
    o.headless = true;
    o.level = kLevel;
    o.dt = dt;
    dt_ = dt;
    o.rider = 1;
    o.seed = 1;
    o.dataDir = dir_.str();
    o.contentDir = std::string(TC_SOURCE_DIR) + "/content";
    app_ = std::make_unique<tc::GameApp>(o);
    ok_ = app_->init() == 0;
    tc::Log::setEchoErrors(false);
  }
  ~RaceRun() { app_.reset(); }
  bool ok() const { return ok_; }
  /// A fresh level run, past "GO!!!" with the rivals riding.
  void restart() {
    app_->engine().loadScene("GamePlay");
    for (double t = 0; t < 6.0; t += dt_) app_->step();
  }
  bool step() { return app_->step(); }

 private:
  tc::test::TempDir dir_{"tc-race-bench"};  // outlives app_
  double dt_ = kDt;
  std::unique_ptr<tc::GameApp> app_;
  bool ok_ = false;
};

void raceFrames(benchmark::State& state, double dt) {
  RaceRun run(dt);
  if (!run.ok()) {
    state.SkipWithError("the game did not start");
    return;
  }
  run.restart();
  int left = kStretch;
  for (auto _ : state) {
    if (left-- == 0) {
      state.PauseTiming();
      run.restart();
      left = kStretch - 1;
      state.ResumeTiming();
    }
    if (!run.step()) {
      state.SkipWithError("the run ended");
      break;
    }
  }
}
void BM_RaceFrame(benchmark::State& state) {
  raceFrames(state, kDt);
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);
void BM_RaceFixedStep(benchmark::State& state) {
  raceFrames(state, tc::Time::kFixedDeltaTime);
}
BENCHMARK(BM_RaceFixedStep)->Unit(benchmark::kMicrosecond);

/// The floor: the same bodies in a bare world (ground, 8 riders with their triggers, 2 track
/// triggers), stepped as the frame loop does (one 0.02 s step per 0.02 s of frames).
void BM_BarePhysicsFrame(benchmark::State& state) {
  tc::PhysicsWorld w;
  w.addCollider({}, tc::ShapeDesc::box({300, 1, 300}), tc::Pose{{0, -1, 0}, {1, 0, 0, 0}}, false, 1);
  w.addCollider({}, tc::ShapeDesc::box({11, 4, 1.5f}), tc::Pose{{0, 4, 0}, {1, 0, 0, 0}}, true, 2);
  w.addCollider({}, tc::ShapeDesc::box({11, 4, 1.5f}), tc::Pose{{200, 4, 0}, {1, 0, 0, 0}}, true, 3);
  std::vector<tc::BodyId> bodies;
  for (int i = 0; i < 8; ++i) {
    tc::BodyDesc d;
    d.pose.position = {(i % 2) * 7.0f - 3.5f, 0.0f, -10.0f - 5.0f * i};
    d.mass = 170;
    d.freezeRotation = true;
    tc::BodyId b = w.createBody(d);
    w.addCollider(b, tc::ShapeDesc::box({0.35f, 0.55f, 1.0f}), tc::Pose{{0, 0.55f, 0}, {1, 0, 0, 0}}, false,
                  10 + i);
    w.addCollider(b, tc::ShapeDesc::box({4, 1.5f, 3}), tc::Pose{{0, 1.5f, 4}, {1, 0, 0, 0}}, true, 20 + i);
    w.addCollider(b, tc::ShapeDesc::box({4, 1.5f, 3}), tc::Pose{{0, 1.5f, -4}, {1, 0, 0, 0}}, true, 30 + i);
    bodies.push_back(b);
  }
  double acc = 0;
  int frame = 0;
  for (auto _ : state) {
    acc += kDt;
    while (acc + 1e-9 >= 0.02) {
      acc -= 0.02;
      for (tc::BodyId b : bodies) w.setLinearVelocity(b, {0, w.getLinearVelocity(b).y, 22.0f + (frame % 3)});
      w.step(0.02f);
    }
    ++frame;
    if (frame % 1200 == 0)  // back to the grid, as the race is restarted
      for (size_t i = 0; i < bodies.size(); ++i)
        w.setPose(bodies[i], {{(i % 2) * 7.0f - 3.5f, 0.0f, -10.0f - 5.0f * i}, {1, 0, 0, 0}});
    benchmark::DoNotOptimize(w.triggerEvents().size());
  }
}
BENCHMARK(BM_BarePhysicsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
