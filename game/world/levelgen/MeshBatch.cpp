/*
 * Collects many simple coloured shapes into one mesh, and can cut a finished mesh into square
 * ground cells. Each solid shape is a shared unit primitive that add() transforms and appends with
 * its indices shifted; strip() writes its flat quads directly. Positions, normals and colours grow
 * in step, one of each per vertex, and later indices rely on that. splitIntoCells() works on a
 * mesh passed to it and leaves that mesh unchanged.
 */
#include "game/world/levelgen/MeshBatch.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <utility>

#include "platform/render/MeshGen.h"

namespace tc {

namespace {
MeshData withNormals(MeshData m) {
  // add() reads one normal per position, so a primitive whose counts differ goes through flatten
  // first.
  if (m.normals.size() != m.positions.size()) meshgen::flatten(m);
  return m;
}
// Unit primitives, one metre across, built once and copied into batches.
const MeshData& unitBox() {
  static const MeshData m = withNormals(meshgen::box(glm::vec3(1.0f)));
  return m;
}
// Rounds the segment count to a prebuilt mesh: up to 6 gives 6, 7 or 8 gives 8, and anything
// larger gives 12, so asking for 32 still yields 12 sides.
const MeshData& unitCylinder(int segments) {
  static const MeshData m6 = withNormals(meshgen::cylinder(0.5f, 1.0f, 6)),
                        m8 = withNormals(meshgen::cylinder(0.5f, 1.0f, 8)),
                        m12 = withNormals(meshgen::cylinder(0.5f, 1.0f, 12));
  return segments <= 6 ? m6 : segments <= 8 ? m8 : m12;
}
const MeshData& unitCone(int segments) {
  static const MeshData m6 = withNormals(meshgen::cone(0.5f, 1.0f, 6)),
                        m8 = withNormals(meshgen::cone(0.5f, 1.0f, 8)),
                        m12 = withNormals(meshgen::cone(0.5f, 1.0f, 12));
  return segments <= 6 ? m6 : segments <= 8 ? m8 : m12;
}
const MeshData& unitSphere() {
  static const MeshData m = withNormals(meshgen::sphere(0.5f, 8, 5));
  return m;
}
// The matrix scales first, then turns, then moves, so `size` is measured along the shape's own
// axes and the yaw (radians) does not skew it.
glm::mat4 placed(glm::vec3 centre, float yaw, glm::vec3 size) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), centre);
  m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
  return glm::scale(m, size);
}
}  // namespace

void MeshBatch::add(const MeshData& unit, const glm::mat4& m, glm::vec3 color) {
  // Done by hand rather than meshgen::append: no copy of the part per primitive.
  const auto base = static_cast<uint32_t>(mesh_.positions.size());
  // Plain m would tilt normals under uneven scaling. Stretching x by 2 turns a slope's normal (1,
  // 1, 0) into (0.5, 1, 0), which is still square to the slope. The matrix must be invertible, so
  // no size may be zero.
  const glm::mat3 nm = glm::inverseTranspose(glm::mat3(m));
  const glm::vec4 c(color, 1.0f);
  for (size_t i = 0; i < unit.positions.size(); ++i) {
    mesh_.positions.push_back(glm::vec3(m * glm::vec4(unit.positions[i], 1.0f)));
    glm::vec3 n = nm * unit.normals[i];
    float len = glm::length(n);
    // A zero-length normal is kept as it is, since dividing by its length would give NaN.
    mesh_.normals.push_back(len > 0 ? n / len : n);
    mesh_.colors.push_back(c);
  }
  // Without indices, each three consecutive vertices form a triangle, so they are numbered in
  // order.
  if (unit.indices.empty()) {
    for (size_t i = 0; i < unit.positions.size(); ++i)
      mesh_.indices.push_back(base + static_cast<uint32_t>(i));
  } else {
    for (uint32_t i : unit.indices) mesh_.indices.push_back(base + i);
  }
}

void MeshBatch::box(glm::vec3 base, glm::vec3 size, float yaw, glm::vec3 color) {
  // `base` is the middle of the bottom face: with base y 0 and size.y 4 the centre goes to 2 and
  // the box spans 0 to 4.
  add(unitBox(), placed(base + glm::vec3(0, size.y * 0.5f, 0), yaw, size), color);
}

void MeshBatch::boxAt(glm::vec3 centre, glm::vec3 size, float yaw, float pitch, glm::vec3 color) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), centre);
  m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
  // Multiplied in after the yaw, so the pitch acts first, about the box's own x axis, and the yaw
  // then turns the tilted box.
  m = glm::rotate(m, pitch, glm::vec3(1, 0, 0));
  add(unitBox(), glm::scale(m, size), color);
}

void MeshBatch::cylinder(glm::vec3 base, float radius, float height, glm::vec3 color, int segments) {
  add(unitCylinder(segments),
      placed(base + glm::vec3(0, height * 0.5f, 0), 0, {radius * 2, height, radius * 2}), color);
}

void MeshBatch::cone(glm::vec3 base, float radius, float height, glm::vec3 color, int segments) {
  add(unitCone(segments), placed(base + glm::vec3(0, height * 0.5f, 0), 0, {radius * 2, height, radius * 2}),
      color);
}

void MeshBatch::blob(glm::vec3 centre, glm::vec3 radii, float yaw, glm::vec3 color) {
  // The unit sphere has radius 0.5, so a radius of 3 needs a scale of 6.
  add(unitSphere(), placed(centre, yaw, radii * 2.0f), color);
}

void MeshBatch::strip(const glm::vec2* left, const glm::vec2* right, size_t n, float y, glm::vec3 color) {
  const glm::vec4 c(color, 1.0f);
  // n points per side make n - 1 quads. Testing i + 1 < n avoids n - 1, which would wrap round to
  // a huge number when n is 0. Quads share no vertices, so each adds four.
  for (size_t i = 0; i + 1 < n; ++i) {
    const auto base = static_cast<uint32_t>(mesh_.positions.size());
    glm::vec3 l0(left[i].x, y, left[i].y), r0(right[i].x, y, right[i].y);
    glm::vec3 l1(left[i + 1].x, y, left[i + 1].y), r1(right[i + 1].x, y, right[i + 1].y);
    for (const glm::vec3& p : {l0, r0, l1, r1}) {
      mesh_.positions.push_back(p);
      mesh_.normals.push_back({0, 1, 0});
      mesh_.colors.push_back(c);
    }
    // (l0, r0, l1) and (r0, r1, l1) face up.
    for (uint32_t k : {0u, 1u, 2u, 1u, 3u, 2u}) mesh_.indices.push_back(base + k);
  }
}

std::vector<MeshData> splitIntoCells(const MeshData& mesh, float cellSize) {
  const size_t triangles = mesh.triangleCount();
  if (triangles == 0) return {};
  // A size that is zero, negative or NaN cannot define cells, so the whole mesh comes back as one
  // piece.
  if (!(cellSize > 0.0f)) return {mesh};
  auto vertex = [&](size_t corner) {
    return mesh.indices.empty() ? static_cast<uint32_t>(corner) : mesh.indices[corner];
  };
  // (cell, triangle) pairs sorted by cell: the cells come out row by row, triangles in order.
  std::vector<std::pair<uint64_t, uint32_t>> order(triangles);
  for (size_t t = 0; t < triangles; ++t) {
    // The centroid decides the cell, so a triangle is never cut or duplicated, though it may reach
    // over its cell's edge.
    const glm::vec3 c = (mesh.positions[vertex(3 * t)] + mesh.positions[vertex(3 * t + 1)] +
                         mesh.positions[vertex(3 * t + 2)]) /
                        3.0f;
    // floor, not truncation, keeps the cells either side of zero apart: with 50 m cells, x = -10
    // falls in cell -1 and x = 10 in cell 0.
    const auto cx = static_cast<int32_t>(std::floor(c.x / cellSize));
    const auto cz = static_cast<int32_t>(std::floor(c.z / cellSize));
    // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF, just
    // below 0 at 0x80000000. z sits in the high half, so it sorts first.
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(cz) ^ 0x80000000u) << 32) |
                         (static_cast<uint32_t>(cx) ^ 0x80000000u);
    order[t] = {key, static_cast<uint32_t>(t)};
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // An attribute is carried over only when it has one entry per vertex; otherwise the cells go
  // without it.
  const bool normals = mesh.normals.size() == mesh.positions.size();
  const bool colors = mesh.colors.size() == mesh.positions.size();
  const bool uvs = mesh.uvs.size() == mesh.positions.size();
  std::vector<MeshData> cells;
  // Where each old vertex went in the current cell, valid while its stamp is the cell's number.
  std::vector<uint32_t> remap(mesh.positions.size()), stamp(mesh.positions.size(), 0);
  uint32_t cellNo = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i == 0 || order[i].first != order[i - 1].first) {
      cells.emplace_back();
      // Counting starts at 1 while the stamps start at 0, so no vertex seems copied already. A new
      // number makes all old stamps stale without clearing the arrays for each cell.
      ++cellNo;
    }
    MeshData& out = cells.back();
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = vertex(3 * static_cast<size_t>(order[i].second) + static_cast<size_t>(k));
      // Copies a vertex the first time the current cell uses it; later triangles in that cell
      // reuse the copy, while a neighbouring cell gets its own.
      if (stamp[v] != cellNo) {
        stamp[v] = cellNo;
        remap[v] = static_cast<uint32_t>(out.positions.size());
        out.positions.push_back(mesh.positions[v]);
        if (normals) out.normals.push_back(mesh.normals[v]);
        if (colors) out.colors.push_back(mesh.colors[v]);
        if (uvs) out.uvs.push_back(mesh.uvs[v]);
      }
      out.indices.push_back(remap[v]);
    }
  }
  return cells;
}

}  // namespace tc
