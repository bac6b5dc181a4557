// Frame times of the renderer on whatever GL the machine has (llvmpipe without a GPU), at
// 1280x720 headless: an empty frame (the floor) and a heavy synthetic level. Reports percentiles,
// the share of frames over the 16.7 ms budget, the ratio to the floor and heap allocations per
// frame on the rendering thread (should be 0 in steady state).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <new>
#include <vector>

#include "BenchSupport.h"
#include "platform/render/MeshGen.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextureGen.h"
#include "support/CountingAllocator.h"

namespace tc {
namespace {

// About 16.67 ms, one frame at 60 Hz. The test in report() is strict, so a frame lasting exactly
// this long still counts as within budget.
constexpr double kBudgetMs = 1000.0 / 60.0;

/// A level's worth of content: a looping road through a town with trees, lamps, parked cars,
/// riders, see-through checkpoint gates and a HUD.
struct HeavyScene {
  struct Item {
    MeshId mesh;
    Material material;
    glm::mat4 model;
  };
  // Filled once by the constructor and only read afterwards, so each frame submits the same 3064
  // items: ground, road, 3000 roadside objects, 12 bikes and 50 gates.
  std::vector<Item> items;
  std::vector<glm::vec3> centre;
  float roadLength = 0;

  // Materials find their textures by the names registered here, and items keep mesh ids handed out
  // by `r`, so the scene must be submitted to this same renderer.
  explicit HeavyScene(Renderer& r) {
    r.createTexture(texgen::roadMarkings(256, {0.22f, 0.22f, 0.24f, 1}, {0.95f, 0.95f, 0.9f, 1}),
                    "bench/road");
    r.createTexture(texgen::checker(128, 8, {0.33f, 0.55f, 0.28f, 1}, {0.3f, 0.5f, 0.26f, 1}), "bench/grass");
    r.createTexture(texgen::asphaltNoise(128, {0.6f, 0.58f, 0.55f, 1}, 0.15f), "bench/wall");

    // A circle of radius 600 whose x is pushed in and out by up to 40, three waves per lap: i =
    // 100 gives x = -40, z = 600. The first point is not repeated at the end; users of the list
    // wrap the index to close the loop. The height of 0.02 keeps the road off the plane y = 0.
    for (int i = 0; i < 400; ++i) {
      const float t = static_cast<float>(i) / 400.0f * 6.2831853f;
      centre.push_back({std::cos(t) * 600.0f + std::sin(3 * t) * 40.0f, 0.02f, std::sin(t) * 600.0f});
    }
    for (size_t i = 0; i < centre.size(); ++i)
      roadLength += glm::length(centre[(i + 1) % centre.size()] - centre[i]);

    const MeshId ground = r.createMesh(meshgen::plane(1600, 1600, 16, 160));
    const MeshId road = r.createMesh(meshgen::roadRibbon(centre, 12.0f, true));
    const MeshId building = r.createMesh(meshgen::box({1, 1, 1}));
    // Trunk and crown are merged into one mesh, so a tree costs one item. Each part is coloured
    // before the append so that it keeps its own colour.
    MeshData treeData = meshgen::cylinder(0.2f, 1.0f, 6);
    meshgen::setColor(treeData, {0.45f, 0.3f, 0.2f, 1});
    MeshData crown = meshgen::cone(1.4f, 3.0f, 7);
    meshgen::setColor(crown, {0.2f, 0.5f, 0.25f, 1});
    meshgen::append(treeData, crown, glm::translate(glm::mat4(1), {0, 2, 0}));
    const MeshId tree = r.createMesh(treeData);
    MeshData lampData = meshgen::cylinder(0.08f, 5.0f, 6);
    meshgen::append(lampData, meshgen::sphere(0.3f, 8, 5), glm::translate(glm::mat4(1), {0, 2.6f, 0}));
    const MeshId lamp = r.createMesh(lampData);
    MeshData carData = meshgen::box({1.8f, 0.7f, 4.2f});
    meshgen::append(carData, meshgen::box({1.6f, 0.6f, 2.0f}),
                    glm::translate(glm::mat4(1), {0, 0.65f, -0.2f}));
    // Wheels sit at the body's sides (half of 1.8 is 0.9), turned a quarter about z so that they
    // roll along the car's length. Their lowest point is -0.35 - 0.35 = -0.7, which the 0.7 lift
    // given to each parked car cancels.
    for (float x : {-0.9f, 0.9f})
      for (float z : {-1.3f, 1.3f}) {
        MeshData wheel = meshgen::cylinder(0.35f, 0.25f, 10);
        meshgen::setColor(wheel, {0.08f, 0.08f, 0.08f, 1});
        meshgen::append(
            carData, wheel,
            glm::rotate(glm::translate(glm::mat4(1), {x, -0.35f, z}), glm::radians(90.0f), {0, 0, 1}));
      }
    const MeshId car = r.createMesh(carData);
    MeshData bikeData = meshgen::box({0.3f, 0.5f, 1.6f});
    meshgen::append(bikeData, meshgen::sphere(0.2f, 8, 5), glm::translate(glm::mat4(1), {0, 1.3f, -0.1f}));
    meshgen::append(bikeData, meshgen::box({0.4f, 0.6f, 0.3f}), glm::translate(glm::mat4(1), {0, 0.9f, 0}));
    for (float z : {-0.7f, 0.7f})
      meshgen::append(
          bikeData, meshgen::cylinder(0.33f, 0.12f, 12),
          glm::rotate(glm::translate(glm::mat4(1), {0, -0.1f, z}), glm::radians(90.0f), {0, 0, 1}));
    const MeshId bike = r.createMesh(bikeData);
    const MeshId gate = r.createMesh(meshgen::quad(14, 5));

    Material grass;
    grass.texture = "bench/grass";
    items.push_back({ground, grass, glm::mat4(1)});
    Material asphalt;
    asphalt.texture = "bench/road";
    items.push_back({road, asphalt, glm::mat4(1)});

    // The fixed seed lays out the same town on every run, keeping timings comparable. Adding or
    // removing a rnd() call shifts all the later draws and so changes the scene.
    uint32_t seed = 12345;
    auto rnd = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      // The shift leaves 24 bits, which a float holds exactly, so the result stays below 1.
      // Converting all 32 bits could round up to 1 and index past the last centre point.
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    // Gives the road point moved sideways and the unit direction of travel. Heading +z, a positive
    // `side` moves towards +x. The road is level, so the cross product already has length 1 and
    // `side` is a true distance.
    auto along = [&](size_t i, float side) {
      const glm::vec3 a = centre[i % centre.size()], b = centre[(i + 1) % centre.size()];
      const glm::vec3 dir = glm::normalize(b - a);
      return std::pair{a + glm::cross(glm::vec3(0, 1, 0), dir) * side, dir};
    };
    for (int i = 0; i < 3000; ++i) {
      const size_t at = static_cast<size_t>(rnd() * static_cast<float>(centre.size()));
      // Between 9 and 69 from the centre line, on either side, which keeps each object's origin
      // off the 12 wide road.
      const float side = (rnd() < 0.5f ? -1.0f : 1.0f) * (9.0f + rnd() * 60.0f);
      const auto [p, dir] = along(at, side);
      // Turns a model's +z to the direction of travel: dir (1, 0, 0) gives 90 degrees.
      const float yaw = std::atan2(dir.x, dir.z);
      Material m;
      m.color = glm::vec4(0.5f + rnd() * 0.5f, 0.5f + rnd() * 0.5f, 0.5f + rnd() * 0.5f, 1.0f);
      glm::mat4 model = glm::rotate(glm::translate(glm::mat4(1), p), yaw, {0, 1, 0});
      // Of every ten objects four are buildings, four trees, one a lamp and one a car: 1200, 1200,
      // 300 and 300 in all.
      const int kind = i % 10;
      if (kind < 4) {
        const glm::vec3 size(6 + rnd() * 10, 6 + rnd() * 30, 6 + rnd() * 10);
        m.texture = "bench/wall";
        // Scaling applies to the unit box first, then the lift by half the height stands it on the
        // ground: a height of 20 is raised by 10.
        items.push_back({building, m, glm::scale(glm::translate(model, {0, size.y / 2, 0}), size)});
      } else if (kind < 8) {
        items.push_back(
            {tree, Material{}, glm::scale(glm::translate(model, {0, 0.5f, 0}), glm::vec3(0.8f + rnd()))});
      } else if (kind == 8) {
        items.push_back({lamp, m, glm::translate(model, {0, 2.5f, 0})});
      } else {
        items.push_back({car, m, glm::translate(model, {0, 0.7f, 0})});
      }
    }
    // Riders stand on every third point from 0 to 33, in lanes -3, 0 and 3, along the stretch
    // where the camera's ride begins.
    for (int i = 0; i < 12; ++i) {
      const auto [p, dir] = along(static_cast<size_t>(i * 3), (i % 3 - 1) * 3.0f);
      Material m;
      m.color = glm::vec4(static_cast<float>(i % 4) / 4.0f, 0.3f, 0.8f, 1);
      items.push_back({bike, m,
                       glm::rotate(glm::translate(glm::mat4(1), p + glm::vec3(0, 0.5f, 0)),
                                   std::atan2(dir.x, dir.z), {0, 1, 0})});
    }
    Material glass;
    glass.color = {0.2f, 0.8f, 1.0f, 0.35f};
    glass.transparent = true;
    glass.unlit = true;
    // Every eighth of the 400 points carries a see-through gate across the road, so blended
    // surfaces overlap along the view.
    for (size_t i = 0; i < centre.size(); i += 8) {
      const auto [p, dir] = along(i, 0.0f);
      items.push_back({gate, glass,
                       glm::rotate(glm::translate(glm::mat4(1), p + glm::vec3(0, 2.5f, 0)),
                                   std::atan2(dir.x, dir.z), {0, 1, 0})});
    }
  }

  /// The camera rides along the road, `frame` tenths of a segment in.
  FrameParams camera(int frame) const {
    const size_t n = centre.size();
    // Frame 37 lies 0.7 of the way along segment 3. A lap takes 4000 frames, after which the index
    // wraps.
    const size_t i = static_cast<size_t>(frame / 10) % n;
    const float f = static_cast<float>(frame % 10) / 10.0f;
    const glm::vec3 a = centre[i], b = centre[(i + 1) % n];
    FrameParams p;
    p.camera.position = glm::mix(a, b, f) + glm::vec3(0, 2.5f, 0);
    const glm::vec3 dir = glm::normalize(b - a);
    p.camera.rotation = glm::quatLookAtLH(dir, glm::vec3(0, 1, 0));
    // The fog ends at 550, short of the far plane, so objects fade out before they are clipped.
    // The loop is about 1200 across, so much of the town is out of range at any moment.
    p.camera.farPlane = 600.0f;
    p.fogStart = 150.0f;
    p.fogEnd = 550.0f;
    return p;
  }

  // Begins the frame but leaves ending it to frameMs(). Every item is submitted, wherever the
  // camera looks, so the cost of rejecting unseen ones is part of the measurement.
  void submit(Renderer& r, int frame) const {
    r.beginFrame(camera(frame));
    for (const Item& it : items) r.draw(it.mesh, it.material, it.model);
    r.drawRect(20, 20, 380, 130, {0, 0, 0, 0.45f});
    r.drawText("Lap 2/3", 40, 30, 40, {1, 1, 1, 1}, TextAlign::Left, FontStyle::Bold);
    r.drawText("01:23.456", 40, 85, 40, {1, 0.9f, 0.3f, 1});
    r.drawText("142 km/h", 1240, 640, 56, {1, 1, 1, 1}, TextAlign::Right, FontStyle::Bold);
    r.drawText("Position 3 / 6", 640, 30, 32, {1, 1, 1, 1}, TextAlign::Center);
    r.drawRect(440, 680, 400, 16, {1, 1, 1, 0.3f});
    r.drawRect(440, 680, 260, 16, {0.2f, 0.9f, 0.3f, 0.9f});
  }
};

Renderer* sharedRenderer() {
  RendererConfig config;
  config.headless = true;
  return bench::sharedRenderer(config, "render_bench");
}

// `submit` must begin the frame. finish() waits for the GL work to complete; without it the time
// would cover little more than queuing commands. Taking the callable as a template parameter
// avoids a std::function, whose possible allocation would be counted against the renderer.
double frameMs(Renderer& r, const auto& submit) {
  const auto t0 = bench::Clock::now();
  submit();
  r.endFrame();
  r.finish();
  return bench::msSince(t0);
}

// The median, so a few disturbed frames don't move the floor. `frames` must be at least 1.
double measureFloorMs(Renderer& r, int frames) {
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) ms.push_back(frameMs(r, [&] { r.beginFrame(FrameParams{}); }));
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void report(benchmark::State& state, std::vector<double> ms, double floorMs) {
  if (ms.empty()) return;
  double sum = 0;
  int over = 0;
  for (double m : ms) {
    sum += m;
    if (m > kBudgetMs) ++over;
  }
  std::sort(ms.begin(), ms.end());
  // Picks a measured value without interpolating: with 600 frames, p99 is index 594, leaving five
  // frames above it. The clamp keeps p = 1 inside the list.
  auto pct = [&](double p) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
  };
  state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
  state.counters["p50_ms"] = pct(0.5);
  state.counters["p95_ms"] = pct(0.95);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["max_ms"] = ms.back();
  state.counters["over_16_7ms_share"] = static_cast<double>(over) / static_cast<double>(ms.size());
  state.counters["fps"] = 1000.0 * static_cast<double>(ms.size()) / sum;
  state.counters["floor_ms"] = floorMs;
  state.counters["p50_vs_floor"] = floorMs > 0 ? pct(0.5) / floorMs : 0;
}

void BM_EmptyFrame(benchmark::State& state) {
  Renderer* r = sharedRenderer();
  if (!r) return state.SkipWithError("no GL context");
  std::vector<double> ms;
  ms.reserve(4096);
  for (int i = 0; i < 10; ++i) frameMs(*r, [&] { r->beginFrame(FrameParams{}); });
  for (auto _ : state) {
    const double m = frameMs(*r, [&] { r->beginFrame(FrameParams{}); });
    state.SetIterationTime(m / 1000.0);
    ms.push_back(m);
  }
  // The floor here is the fastest of these same frames, so p50_vs_floor shows how far a typical
  // empty frame strays from the best one. BM_HeavyScene compares with a median instead.
  report(state, ms, ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()));
}
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_HeavyScene(benchmark::State& state) {
  Renderer* r = sharedRenderer();
  if (!r) return state.SkipWithError("no GL context");
  // Static, so meshes and textures are uploaded once per process even if the benchmark function is
  // entered again.
  static const HeavyScene scene(*r);
  const double floorMs = measureFloorMs(*r, 100);
  int frame = 0;
  // Warm-up: shader variants, buffer growth, the frame list's storage.
  for (int i = 0; i < 30; ++i) frameMs(*r, [&] { scene.submit(*r, frame++); });
  std::vector<double> ms;
  ms.reserve(4096);
  long allocations = 0;
  for (auto _ : state) {
    const long before = g_allocations.load();
    // Counting is on only around the frame itself, which leaves out the benchmark library's own
    // work and the push_back below.
    t_counting = true;
    const double m = frameMs(*r, [&] { scene.submit(*r, frame++); });
    t_counting = false;
    allocations += g_allocations.load() - before;
    state.SetIterationTime(m / 1000.0);
    ms.push_back(m);
  }
  report(state, ms, floorMs);
  // Read once after the loop, so the drawn instances, draw calls and triangles are not averages
  // over the run.
  const RenderStats& s = r->stats();
  state.counters["instances_queued"] = static_cast<double>(scene.items.size());
  state.counters["instances_drawn"] = s.instances;
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["triangles"] = static_cast<double>(s.triangles);
  // A fraction reveals rare growth: 12 allocations over 600 frames give 0.02.
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(ms.size());
}
BENCHMARK(BM_HeavyScene)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tc

BENCHMARK_MAIN();
