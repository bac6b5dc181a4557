/*
 * Turns a road's centre line into the geometry along its edges. build() adds flat coloured strips,
 * plus the start line on race levels, then a row of barrier boxes down each side. band() makes the
 * strips from two offset lines, while barriers() walks the road segment by segment and hands each
 * one to barrier(). Every barrier box goes both to the drawn batch and to a local batch whose
 * triangles fill chunks_, so barrierChunks() has content only after build(). The level data and
 * the road are held by reference and must outlive the builder.
 */
#include "game/world/levelgen/RoadsideBuilder.h"

#include <algorithm>
#include <cmath>

namespace tc {

namespace {
glm::vec3 barrierColor(const std::string& theme) {
  if (theme == "docks") return {0.85f, 0.68f, 0.15f};
  if (theme == "highway") return {0.62f, 0.64f, 0.67f};
  if (theme == "snow hills") return {0.9f, 0.92f, 0.96f};
  if (theme == "desert") return {0.72f, 0.5f, 0.34f};
  if (theme == "night") return {0.4f, 0.4f, 0.45f};
  return {0.72f, 0.72f, 0.7f};
}
}  // namespace

RoadsideBuilder::RoadsideBuilder(const LevelData& data, const TrackPath& road, float halfWidth, float gap)
    : data_(data), road_(road), half_(halfWidth), gap_(gap) {}

void RoadsideBuilder::build(MeshBatch& out) {
  if (data_.isRace()) {
    kerbs(out);
    startLine(out);
  } else {
    pavements(out);
  }
  barriers(out);
}

void RoadsideBuilder::band(MeshBatch& out, float inner, float outer, float y, float step, glm::vec3 a,
                           glm::vec3 b) {
  // Negative offsets lie to the left, so min and max keep the left line left whichever way round
  // the caller passes them.
  const std::vector<glm::vec2> left = road_.offset(std::min(inner, outer));
  const std::vector<glm::vec2> right = road_.offset(std::max(inner, outer));
  const float length = road_.length();
  // Rounding up keeps each piece no longer than `step` and spreads them evenly: 10 m at a step of
  // 4 gives 3 pieces of 3.33 m.
  const int pieces = std::max(1, static_cast<int>(std::ceil(length / step)));
  glm::vec2 l0 = road_.pointOn(left, 0), r0 = road_.pointOn(right, 0);
  for (int k = 1; k <= pieces; ++k) {
    float s = length * static_cast<float>(k) / static_cast<float>(pieces);
    // The last piece of an open road ends on its last point, not back on the first.
    glm::vec2 l1 = !road_.closed() && k == pieces ? left.back() : road_.pointOn(left, s);
    glm::vec2 r1 = !road_.closed() && k == pieces ? right.back() : road_.pointOn(right, s);
    const glm::vec2 ls[2] = {l0, l1}, rs[2] = {r0, r1};
    out.strip(ls, rs, 2, y, k % 2 ? a : b);
    l0 = l1, r0 = r1;
  }
}

void RoadsideBuilder::kerbs(MeshBatch& out) {
  const glm::vec3 red{0.8f, 0.12f, 0.1f}, white{0.93f, 0.93f, 0.93f};
  band(out, -half_ - 1.1f, -half_ + 0.15f, 0.03f, 2.5f, red, white);
  band(out, half_ - 0.15f, half_ + 1.1f, 0.03f, 2.5f, red, white);
}

void RoadsideBuilder::pavements(MeshBatch& out) {
  const glm::vec3 slab{0.62f, 0.62f, 0.6f}, kerb{0.78f, 0.78f, 0.75f};
  // The slab stops at the barrier's inner face: with half_ 4 and gap_ 2 the barrier is centred at
  // 6 m and the slab ends at 5.75 m.
  const float outer = half_ + gap_ - kBarrierThickness * 0.5f;
  band(out, -outer, -half_ - 0.3f, 0.1f, 4.0f, slab, slab * 0.94f);
  band(out, half_ + 0.3f, outer, 0.1f, 4.0f, slab, slab * 0.94f);
  band(out, -half_ - 0.3f, -half_, 0.12f, 6.0f, kerb, kerb);
  band(out, half_, half_ + 0.3f, 0.12f, 6.0f, kerb, kerb);
}

void RoadsideBuilder::startLine(MeshBatch& out) {
  glm::vec2 p = road_.pointAt(0), d = road_.directionAt(0), r = TrackPath::rightOf(d);
  float yaw = TrackPath::yawOf(d);
  // Squares are about 1 m wide but fill the width exactly: 7.4 m gives 7 squares of roughly 1.06
  // m.
  int cols = std::max(2, static_cast<int>(std::round(data_.width)));
  float cell = data_.width / static_cast<float>(cols);
  for (int row = 0; row < 2; ++row)
    for (int c = 0; c < cols; ++c) {
      glm::vec2 at = p + d * ((static_cast<float>(row) - 0.5f) * cell) +
                     r * ((static_cast<float>(c) + 0.5f) * cell - half_);
      glm::vec3 col = (row + c) % 2 ? glm::vec3(0.95f) : glm::vec3(0.08f);
      out.box({at.x, 0.02f, at.y}, {cell, 0.02f, cell}, yaw, col);
    }
  // The gantry over the line.
  const glm::vec3 steel{0.3f, 0.3f, 0.34f}, banner{0.8f, 0.1f, 0.1f};
  float span = half_ + 1.2f;
  for (float side : {-1.0f, 1.0f}) {
    glm::vec2 post = p + r * (side * span);
    out.box({post.x, 0.0f, post.y}, {0.5f, 6.4f, 0.5f}, yaw, steel);
  }
  out.box({p.x, 5.6f, p.y}, {2.0f * span + 0.5f, 1.4f, 0.3f}, yaw, banner);
  // Slightly deeper than the banner (0.34 m against 0.3 m), so the stripe stands 2 cm proud of
  // both faces.
  out.box({p.x, 5.95f, p.y}, {2.0f * span - 1.0f, 0.3f, 0.34f}, yaw, glm::vec3(0.95f));
}

void RoadsideBuilder::barrier(MeshBatch& visual, MeshBatch& solid, glm::vec2 a, glm::vec2 b) {
  glm::vec2 d = b - a;
  float len = glm::length(d);
  // Also guards the division by `len` below, which a repeated point would make zero.
  if (len < 0.05f) return;
  glm::vec2 mid = (a + b) * 0.5f;
  float yaw = TrackPath::yawOf(d / len);
  // A little longer than the piece, so neighbours overlap at the joints.
  glm::vec3 size{kBarrierThickness, kBarrierHeight, len + 0.4f};
  glm::vec3 base{mid.x, 0.0f, mid.y};
  glm::vec3 body = barrierColor(data_.theme);
  visual.box(base, size, yaw, body);
  // A painted top: red and white on race laps, a darker line elsewhere.
  glm::vec3 top =
      data_.isRace() ? (boxes_++ % 2 ? glm::vec3(0.85f, 0.1f, 0.1f) : glm::vec3(0.95f)) : body * 0.7f;
  // Goes to the drawn batch only, so the collider ends at kBarrierHeight while the visible barrier
  // is 0.12 m taller.
  visual.box(base + glm::vec3(0, kBarrierHeight, 0), {kBarrierThickness + 0.04f, 0.12f, len + 0.4f}, yaw,
             top);
  solid.box(base, size, yaw, body);
  // The collider takes this box now, as plain triangles.
  const MeshData& m = solid.mesh();
  // The box just added is the last 36 indices (6 faces of 2 triangles), so this depends on box()
  // appending exactly that many.
  size_t firstIndex = m.indices.size() - 36;
  for (size_t i = firstIndex; i < m.indices.size(); ++i) chunks_.back().push_back(m.positions[m.indices[i]]);
}

void RoadsideBuilder::barriers(MeshBatch& out) {
  chunks_.assign(1, {});
  MeshBatch solid;
  const float off = half_ + gap_;
  const std::vector<glm::vec2> left = road_.offset(-off), right = road_.offset(off);
  const auto& centre = road_.points();
  const size_t n = centre.size();
  // A closed road has a segment from its last point back to the first, which the modulo below
  // provides; an open one has one segment fewer than points.
  const size_t segments = road_.closed() ? n : n - 1;
  float run = 0;
  for (size_t i = 0; i < segments; ++i) {
    run += glm::length(centre[(i + 1) % n] - centre[i]);
    // With 40 m segments the fourth brings `run` to 160 and opens a new chunk, so the first chunk
    // holds 120 m. The emptiness test avoids leaving a chunk without triangles when the first
    // segment alone is over the limit.
    if (run > kChunkLength && !chunks_.back().empty()) {
      chunks_.emplace_back();
      run = 0;
    }
    barrier(out, solid, left[i], left[(i + 1) % n]);
    barrier(out, solid, right[i], right[(i + 1) % n]);
  }
  if (!road_.closed()) {
    chunks_.emplace_back();
    barrier(out, solid, left.front(), right.front());
    barrier(out, solid, left.back(), right.back());
  }
}

}  // namespace tc
