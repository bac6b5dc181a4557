// How the rivals' riding grows with their number: 8, 15 and 29 rivals racing round an 800 m oval
// (two 300 m straights, half circles of 50 m), one fixed step (0.02 s) per frame, each rival
// steering round the others. Beside it, the floor in the same run: the same bodies with their
// controllers switched off, so the figure above it is what the riding costs. The target is that
// 29 rivals cost at most four times what 8 do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/packages/CarController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace {

using namespace tc;

std::vector<glm::vec3> oval() {
  std::vector<glm::vec3> pts;
  const float r = 50, half = 150;
  for (int i = 0; i <= 6; ++i) pts.push_back({0, 0, -half + 50.0f * i});
  for (int i = 1; i < 12; ++i) {
    float a = glm::pi<float>() * static_cast<float>(i) / 12;
    pts.push_back({r - r * std::cos(a), 0, half + r * std::sin(a)});
  }
  for (int i = 0; i <= 6; ++i) pts.push_back({2 * r, 0, half - 50.0f * i});
  for (int i = 1; i < 12; ++i) {
    float a = glm::pi<float>() * static_cast<float>(i) / 12;
    pts.push_back({r + r * std::cos(a), 0, -half - r * std::sin(a)});
  }
  return pts;
}

/// A grid of `rivals` in three lanes, 6 m apart, behind the line's first point.
std::unique_ptr<Engine> race(int rivals, bool riding) {
  Trace::setWriter([](const std::string&) {});
  auto engine = std::make_unique<Engine>(EngineConfig{""});
  Scene& scene = engine->activateScene(std::make_unique<Scene>("Bench"));
  // The ground as the levels build it: its top face alone, in 400 m tiles of two triangles.
  GameObject& ground = scene.createObject("ground");
  auto& gm = ground.addComponent<MeshCollider>();
  gm.isStatic = true;
  constexpr float kHalf = 2000, kTile = 400;
  for (float x = -kHalf; x < kHalf; x += kTile)
    for (float z = -kHalf; z < kHalf; z += kTile)
      for (glm::vec3 p :
           {glm::vec3(x, 0, z), glm::vec3(x + kTile, 0, z), glm::vec3(x, 0, z + kTile),
            glm::vec3(x + kTile, 0, z), glm::vec3(x + kTile, 0, z + kTile), glm::vec3(x, 0, z + kTile)})
        gm.vertices.push_back(p);
  GameObject& line = scene.createObject("racingLine");
  const std::vector<glm::vec3> points = oval();
  for (size_t i = 0; i < points.size(); ++i)
    scene.createObject("point" + std::to_string(i), &line).transform().setPosition(points[i]);
  for (int i = 0; i < rivals; ++i) {
    GameObject& b = scene.createObject("rival" + std::to_string(i));
    b.setTag("Enemy");
    b.transform().setPosition(
        {static_cast<float>(i % 3 - 1) * 3.0f, 0, -160.0f - 6.0f * static_cast<float>(i / 3)});
    auto& box = b.addComponent<BoxCollider>();
    box.size = {0.7f, 1.1f, 2.0f};
    box.center = {0, 0.55f, 0};
    auto& rb = b.addComponent<Rigidbody>();
    rb.mass = 180;
    rb.freezeRotation = true;
    rb.friction = 0.6f;
    auto& c = b.addComponent<CarController>();
    c.path = &line;
    c.skill = 0.4f + 0.02f * static_cast<float>(i % 25);
    c.topSpeed = 22.0f + 0.3f * static_cast<float>(i % 20);
    c.trackHalfWidth = 6;
    c.canBeControlled = riding;
  }
  // Off the grid and spread out a little before measuring.
  for (int i = 0; i < 150; ++i) engine->runFrame(Time::kFixedDeltaTime);
  return engine;
}

void steps(benchmark::State& state, bool riding) {
  auto engine = race(static_cast<int>(state.range(0)), riding);
  for (auto _ : state) engine->runFrame(Time::kFixedDeltaTime);
  state.counters["rivals"] = static_cast<double>(state.range(0));
  engine.reset();
  Trace::setWriter({});
}

void BM_RivalsStep(benchmark::State& state) {
  steps(state, true);
}
BENCHMARK(BM_RivalsStep)->Arg(8)->Arg(15)->Arg(29)->Unit(benchmark::kMicrosecond);

void BM_StillBodiesStep(benchmark::State& state) {
  steps(state, false);
}
BENCHMARK(BM_StillBodiesStep)->Arg(8)->Arg(15)->Arg(29)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
