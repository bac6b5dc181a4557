// Engine core figures: a headless frame with 1,000 idle components beside an empty frame, and
// loading a 5,000-object scene beside parsing its JSON text. Allocation counts per frame are
// reported as counters (target 0 after warm-up).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneLoader.h"
#include "support/CountingAllocator.h"

namespace tc {

// Its update does almost nothing, so a frame full of these measures the engine's own cost of
// visiting components.
class IdleBench : public Component {
 public:
  int ticks = 0;
  void update() override { ++ticks; }
};

}  // namespace tc

using tc::IdleBench;
TC_REGISTER_COMPONENT(IdleBench, {})

namespace {

using namespace tc;

// Times runFrame on a scene holding the given number of objects, one IdleBench each. Setup and
// warm-up run before the timed loop and stay out of both figures.
void frames(benchmark::State& state, int components) {
  Engine engine(EngineConfig{""});
  Scene& s = engine.activateScene(std::make_unique<Scene>("Bench"));
  for (int i = 0; i < components; ++i) s.createObject("o" + std::to_string(i)).addComponent<IdleBench>();
  for (int i = 0; i < 10; ++i) engine.runFrame(1.0 / 60);  // warm-up: starts, scratch capacity
  // The counter is never reset, so the figure is the difference from this starting value.
  long before = g_allocations.load();
  long frames = 0;
  t_counting = true;
  for (auto _ : state) {
    engine.runFrame(1.0 / 60);
    ++frames;
  }
  t_counting = false;
  // Averaged over the frames run; -1 marks that none ran, since 0 is a real result.
  state.counters["allocs_per_frame"] = frames ? double(g_allocations.load() - before) / double(frames) : -1.0;
}

// The baseline: subtract it from the 1000-component time and divide by 1000 for the cost per
// component.
void BM_EmptyFrame(benchmark::State& state) {
  frames(state, 0);
}
void BM_Frame1000IdleComponents(benchmark::State& state) {
  frames(state, 1000);
}

// Builds n / 10 root objects with nine children each, so 5000 gives 500 roots and 4500 children.
// The division rounds down: 5009 gives the same scene.
std::string bigScene(int n) {
  nlohmann::json objs = nlohmann::json::array();
  for (int i = 0; i < n / 10; ++i) {
    nlohmann::json kids = nlohmann::json::array();
    for (int k = 0; k < 9; ++k)
      kids.push_back({{"name", "c" + std::to_string(k)},
                      {"position", {k, 0, i}},
                      {"components", {{{"type", "Text"}, {"text", "t"}}}}});
    objs.push_back({{"name", "o" + std::to_string(i)}, {"id", "o" + std::to_string(i)}, {"children", kids}});
  }
  return nlohmann::json{{"objects", objs}}.dump();
}

void BM_ParseSceneJson5000(benchmark::State& state) {
  std::string text = bigScene(5000);
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}

// Parses the text again on every pass, so the cost of building the scene is this time less that of
// BM_ParseSceneJson5000.
void BM_LoadScene5000Objects(benchmark::State& state) {
  std::string text = bigScene(5000);
  SceneLoader loader("");
  for (auto _ : state) {
    // The scene goes out of scope at the end of each pass, so releasing it is timed too.
    auto scene = loader.buildFromJson(nlohmann::json::parse(text), "Big", -1, "big.json");
    benchmark::DoNotOptimize(scene.get());
  }
}

}  // namespace

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_Frame1000IdleComponents);
BENCHMARK(BM_ParseSceneJson5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScene5000Objects)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
