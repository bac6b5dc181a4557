#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "game/world/levelgen/LevelData.h"
#include "game/world/levelgen/MeshBatch.h"
#include "game/world/levelgen/TrackPath.h"

namespace tc {

/// The scenery's own random source: seeded by the level, so a level always looks the same, and
/// apart from the game's Random, so building scenery never shifts the game's draws.
class SceneryRandom {
 public:
  explicit SceneryRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  /// Uniform in [0, 1).
  float next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
  }
  float range(float lo, float hi) { return lo + (hi - lo) * next(); }
  /// Uniform integer in [0, n).
  int pick(int n) { return n > 0 ? static_cast<int>(next() * static_cast<float>(n)) % n : 0; }
  bool chance(float p) { return next() < p; }

 private:
  uint64_t state_;
};

/// What scenery builders get: the level, its road, where the ground ends and the two batches
/// (solid, lit by the sun; glow, unlit lights and windows).
struct SceneryContext {
  const LevelData& data;
  const TrackPath& road;
  SceneryRandom& rng;
  MeshBatch& solid;
  MeshBatch& glow;
  float halfWidth;   ///< half the road width, metres
  glm::vec2 lo, hi;  ///< the ground's extent
  /// Spots that scenery keeps `keepOutRadius` metres away from (the level's own sets and cameras).
  const std::vector<glm::vec2>* keepOut = nullptr;
  float keepOutRadius = 0.0f;
  /// Share of the spots along the road that get scenery (0..1), evenly spread: the player's
  /// scenery-density setting.
  float density = 1.0f;

  /// True when a footprint of `radius` at `p` keeps `gap` metres clear of the road's edge and
  /// stays out of the kept-out spots.
  bool clear(glm::vec2 p, float radius, float gap = 4.0f) const {
    return road.distanceTo(p) > halfWidth + gap + radius && awayFromKeepOut(p, radius);
  }
  bool awayFromKeepOut(glm::vec2 p, float radius) const {
    if (keepOut)
      for (glm::vec2 k : *keepOut)
        if (glm::length(p - k) < keepOutRadius + radius) return false;
    return true;
  }
  bool inside(glm::vec2 p) const { return p.x > lo.x && p.y > lo.y && p.x < hi.x && p.y < hi.y; }
  static glm::vec3 at(glm::vec2 p, float y = 0.0f) { return {p.x, y, p.y}; }

  /// Walks both sides of the road every `spacing` metres and calls f(spot, yaw, side) at
  /// `setback` metres beyond the road's edge (side +1 right, -1 left; yaw faces the road's
  /// direction).
  template <class F>
  void alongRoad(float spacing, float setback, F&& f) const {
    float kept = 0.0f;
    for (float s = spacing * 0.5f; s < road.length(); s += spacing) {
      kept += density;
      if (kept < 1.0f) continue;
      kept -= 1.0f;
      glm::vec2 p = road.pointAt(s), d = road.directionAt(s), r = TrackPath::rightOf(d);
      float yaw = TrackPath::yawOf(d);
      for (int side : {1, -1}) f(p + r * (static_cast<float>(side) * (halfWidth + setback)), yaw, side);
    }
  }
  /// A random spot of the ground at least `minGap` metres beyond the road's edge (or the ground's
  /// centre after many misses).
  glm::vec2 farSpot(float minGap) const {
    for (int tries = 0; tries < 40; ++tries) {
      glm::vec2 p(rng.range(lo.x, hi.x), rng.range(lo.y, hi.y));
      if (road.distanceTo(p) > halfWidth + minGap && awayFromKeepOut(p, 30.0f)) return p;
    }
    return {1e9f, 1e9f};
  }
};

/// Fills the batches with the level theme's scenery.
void buildScenery(SceneryContext& ctx);

// Per theme, in SceneryCity.cpp and SceneryOpen.cpp.
void buildDowntown(SceneryContext& ctx, bool night);
void buildDocks(SceneryContext& ctx);
void buildHighway(SceneryContext& ctx);
void buildSnowHills(SceneryContext& ctx);
void buildDesert(SceneryContext& ctx);

}  // namespace tc
