/*
 * Builds low-poly scenery from unit shapes that are scaled, turned and moved into place, and cuts
 * meshes into square ground cells. The solid shapes go through add(), which transforms a unit's
 * vertices into scratch arrays; strip() makes its quads directly. Both end in emit(), where the
 * batch's cell size decides between appending to one mesh and sorting triangles into cells_.
 * emit() and splitIntoCells() share cellKey(), which keeps both ways of cutting in the same cells
 * and order. A filled batch is emptied with take() in the first mode and takeCells() in the
 * second.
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
// add() reads one normal per position without checking, so a shape whose counts differ is given
// its normals by flatten() first.
MeshData withNormals(MeshData m) {
  if (m.normals.size() != m.positions.size()) meshgen::flatten(m);
  return m;
}
// Unit primitives, one metre across, built once and copied into batches.
const MeshData& unitBox() {
  static const MeshData m = withNormals(meshgen::box(glm::vec3(1.0f)));
  return m;
}
// Rounds the request to one of three ready meshes: up to 6 sides gives 6, 7 or 8 gives 8, and
// anything above gives 12, so asking for 20 still draws 12.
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
// The matrices apply from right to left: scale along the shape's own axes, then yaw, then the
// move. Scaling after the yaw would skew a turned box.
glm::mat4 placed(glm::vec3 centre, float yaw, glm::vec3 size) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), centre);
  m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
  return glm::scale(m, size);
}
}  // namespace

// `unit` must have as many normals as positions. The scratch arrays are members so that their
// memory is reused from one primitive to the next.
void MeshBatch::add(const MeshData& unit, const glm::mat4& m, glm::vec3 color) {
  // Done by hand rather than meshgen::append: no copy of the part per primitive.
  const glm::mat3 nm = glm::inverseTranspose(glm::mat3(m));
  scratchPositions_.clear();
  scratchNormals_.clear();
  for (size_t i = 0; i < unit.positions.size(); ++i) {
    scratchPositions_.push_back(glm::vec3(m * glm::vec4(unit.positions[i], 1.0f)));
    glm::vec3 n = nm * unit.normals[i];
    float len = glm::length(n);
    // The inverse transpose keeps normals square to surfaces under uneven scaling but changes
    // their length, so they are brought back to length 1; a zero normal is left alone rather than
    // divided by zero.
    scratchNormals_.push_back(len > 0 ? n / len : n);
  }
  emit(scratchPositions_.data(), scratchNormals_.data(), unit.positions.size(), glm::vec4(color, 1.0f),
       unit.indices.empty() ? nullptr : unit.indices.data(), unit.indices.size());
}

void MeshBatch::emit(const glm::vec3* positions, const glm::vec3* normals, size_t n, glm::vec4 color,
                     const uint32_t* indices, size_t indexCount) {
  // Counts the vertices handed in, not the copies made for cells, so vertexCount() can be lower
  // than the total over takeCells().
  vertices_ += n;
  for (size_t i = 0; i < n; ++i) top_ = std::max(top_, positions[i].y);
  if (!(cellSize_ > 0.0f)) {
    // Incoming indices start at 0 for this primitive; adding the vertices already in the mesh
    // makes them point at its own. With 24 vertices present, local index 2 becomes 26.
    const auto base = static_cast<uint32_t>(mesh_.positions.size());
    mesh_.positions.insert(mesh_.positions.end(), positions, positions + n);
    mesh_.normals.insert(mesh_.normals.end(), normals, normals + n);
    mesh_.colors.insert(mesh_.colors.end(), n, color);
    if (!indices) {
      for (size_t i = 0; i < n; ++i) mesh_.indices.push_back(base + static_cast<uint32_t>(i));
    } else {
      for (size_t i = 0; i < indexCount; ++i) mesh_.indices.push_back(base + indices[i]);
    }
    return;
  }
  // Each triangle goes to the cell of its centre; a vertex is copied once into each cell that
  // uses it (vertices are never shared between primitives).
  copies_.clear();
  // Without indices the vertices themselves are the corners, three to a triangle; one or two left
  // over at the end are dropped.
  const size_t corners = indices ? indexCount : n;
  for (size_t t = 0; t + 2 < corners; t += 3) {
    uint32_t v[3];
    for (int k = 0; k < 3; ++k) v[k] = indices ? indices[t + k] : static_cast<uint32_t>(t + k);
    const glm::vec3 c = (positions[v[0]] + positions[v[1]] + positions[v[2]]) / 3.0f;
    const uint64_t key = cellKey(c, cellSize_);
    MeshData& cell = cells_[key];
    for (uint32_t vertex : v) {
      uint32_t at = 0;
      bool found = false;
      // The cell is part of the match because a primitive on a border needs its vertex once per
      // cell, at a different index in each. The linear search suits small primitives; its cost
      // grows with the square of their vertex count.
      for (const Copy& copy : copies_)
        if (copy.vertex == vertex && copy.cell == key) {
          at = copy.at;
          found = true;
          break;
        }
      if (!found) {
        at = static_cast<uint32_t>(cell.positions.size());
        cell.positions.push_back(positions[vertex]);
        cell.normals.push_back(normals[vertex]);
        cell.colors.push_back(color);
        copies_.push_back({vertex, key, at});
      }
      cell.indices.push_back(at);
    }
  }
}

// The map hands the cells out in key order. Clearing it and the count leaves the batch empty and
// ready to be filled again, while top() keeps its value.
std::vector<MeshData> MeshBatch::takeCells() {
  std::vector<MeshData> out;
  out.reserve(cells_.size());
  for (auto& [key, cell] : cells_) {
    cell.positions.shrink_to_fit();
    cell.normals.shrink_to_fit();
    cell.colors.shrink_to_fit();
    cell.indices.shrink_to_fit();
    out.push_back(std::move(cell));
  }
  cells_.clear();
  vertices_ = 0;
  return out;
}

// Needs a cellSize above 0, which both callers check. floor() keeps -0.5 and 0.5 in different
// cells, where a plain cast would put both in 0. Flipping the top bit makes negative cells sort
// before positive ones: -1 becomes 0x7FFFFFFF and 0 becomes 0x80000000. With cells of 50 m, a
// centre at x -10, z 120 is column -1, row 2.
uint64_t cellKey(glm::vec3 centre, float cellSize) {
  const auto cx = static_cast<int32_t>(std::floor(centre.x / cellSize));
  const auto cz = static_cast<int32_t>(std::floor(centre.z / cellSize));
  return (static_cast<uint64_t>(static_cast<uint32_t>(cz) ^ 0x80000000u) << 32) |
         (static_cast<uint32_t>(cx) ^ 0x80000000u);
}

// The unit box is centred on its origin, so it is raised by half its height to stand on `base`.
void MeshBatch::box(glm::vec3 base, glm::vec3 size, float yaw, glm::vec3 color) {
  add(unitBox(), placed(base + glm::vec3(0, size.y * 0.5f, 0), yaw, size), color);
}

// Pitch is multiplied in after yaw and so acts first: the box tips about its own x axis, then
// turns about the vertical.
void MeshBatch::boxAt(glm::vec3 centre, glm::vec3 size, float yaw, float pitch, glm::vec3 color) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), centre);
  m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
  m = glm::rotate(m, pitch, glm::vec3(1, 0, 0));
  add(unitBox(), glm::scale(m, size), color);
}

// The unit has radius 0.5, so the scale across is the diameter: a radius of 3 scales x and z by 6.
void MeshBatch::cylinder(glm::vec3 base, float radius, float height, glm::vec3 color, int segments) {
  add(unitCylinder(segments),
      placed(base + glm::vec3(0, height * 0.5f, 0), 0, {radius * 2, height, radius * 2}), color);
}

void MeshBatch::cone(glm::vec3 base, float radius, float height, glm::vec3 color, int segments) {
  add(unitCone(segments), placed(base + glm::vec3(0, height * 0.5f, 0), 0, {radius * 2, height, radius * 2}),
      color);
}

void MeshBatch::blob(glm::vec3 centre, glm::vec3 radii, float yaw, glm::vec3 color) {
  add(unitSphere(), placed(centre, yaw, radii * 2.0f), color);
}

// The points are ground positions, so their second component becomes z. Neighbouring quads share
// no vertices: 5 points a side give 4 quads and 16 vertices. Fewer than two points draw nothing,
// and writing the test as i + 1 < n keeps n = 0 from wrapping round.
void MeshBatch::strip(const glm::vec2* left, const glm::vec2* right, size_t n, float y, glm::vec3 color) {
  static constexpr uint32_t kQuad[] = {0, 1, 2, 1, 3, 2};  // (l0, r0, l1) and (r0, r1, l1) face up
  static constexpr glm::vec3 kUp[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  for (size_t i = 0; i + 1 < n; ++i) {
    const glm::vec3 quad[4] = {{left[i].x, y, left[i].y},
                               {right[i].x, y, right[i].y},
                               {left[i + 1].x, y, left[i + 1].y},
                               {right[i + 1].x, y, right[i + 1].y}};
    emit(quad, kUp, 4, glm::vec4(color, 1.0f), kQuad, 6);
  }
}

std::vector<MeshData> splitIntoCells(const MeshData& mesh, float cellSize) {
  const size_t triangles = mesh.triangleCount();
  if (triangles == 0) return {};
  if (!(cellSize > 0.0f)) return {mesh};
  // Maps a corner number to its vertex, so that the code below treats meshes with and without
  // indices alike.
  auto vertex = [&](size_t corner) {
    return mesh.indices.empty() ? static_cast<uint32_t>(corner) : mesh.indices[corner];
  };
  // (cell, triangle) pairs sorted by cell: the cells come out row by row, triangles in order.
  std::vector<std::pair<uint64_t, uint32_t>> order(triangles);
  for (size_t t = 0; t < triangles; ++t) {
    const glm::vec3 c = (mesh.positions[vertex(3 * t)] + mesh.positions[vertex(3 * t + 1)] +
                         mesh.positions[vertex(3 * t + 2)]) /
                        3.0f;
    order[t] = {cellKey(c, cellSize), static_cast<uint32_t>(t)};
  }
  // The sort compares cells alone and is stable, so triangles of one cell keep their order in the
  // mesh, which is also the order emit() appends them in.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // An attribute is carried over when it has one entry per vertex; otherwise it is left out, since
  // indexing it by vertex could run past its end.
  const bool normals = mesh.normals.size() == mesh.positions.size();
  const bool colors = mesh.colors.size() == mesh.positions.size();
  const bool uvs = mesh.uvs.size() == mesh.positions.size();
  // Two passes over the sorted triangles: the first counts each cell's vertices so that the
  // second fills arrays of exactly their size (a level's scenery is tens of megabytes; arrays
  // grown by doubling would hold up to twice that).
  // Where each old vertex went in the current cell, valid while its stamp is the cell's number.
  std::vector<uint32_t> remap(mesh.positions.size()), stamp(mesh.positions.size(), 0);
  struct Span {
    size_t first = 0, triangles = 0, vertices = 0;
  };
  std::vector<Span> spans;
  // Numbers start at 1 because the counter is raised before use, so a stamp of 0 means the vertex
  // has not been met.
  uint32_t cellNo = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i == 0 || order[i].first != order[i - 1].first) {
      spans.push_back({i, 0, 0});
      ++cellNo;
    }
    Span& span = spans.back();
    ++span.triangles;
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = vertex(3 * static_cast<size_t>(order[i].second) + static_cast<size_t>(k));
      // Counts a vertex the first time the current cell uses it. A square whose two triangles fall
      // in different cells counts 3 in each, 6 for its 4 vertices.
      if (stamp[v] != cellNo) {
        stamp[v] = cellNo;
        ++span.vertices;
      }
    }
  }
  std::vector<MeshData> cells(spans.size());
  for (size_t c = 0; c < spans.size(); ++c) {
    const Span& span = spans[c];
    MeshData& out = cells[c];
    out.positions.reserve(span.vertices);
    if (normals) out.normals.reserve(span.vertices);
    if (colors) out.colors.reserve(span.vertices);
    if (uvs) out.uvs.reserve(span.vertices);
    out.indices.reserve(3 * span.triangles);
    // The counter runs on from the first pass instead of restarting, so old stamps cannot match:
    // with 3 cells, counting used 1 to 3 and filling uses 4 to 6. Restarting it would make
    // vertices look already copied and leave stale indices in remap.
    ++cellNo;
    for (size_t i = span.first; i < span.first + span.triangles; ++i) {
      for (int k = 0; k < 3; ++k) {
        const uint32_t v = vertex(3 * static_cast<size_t>(order[i].second) + static_cast<size_t>(k));
        if (stamp[v] != cellNo) {
          stamp[v] = cellNo;
          remap[v] = static_cast<uint32_t>(out.positions.size());
          out.positions.push_back(mesh.positions[v]);
          if (normals) out.normals.push_back(mesh.normals[v]);
          if (colors) out.colors.push_back(mesh.colors[v]);
          if (uvs) out.uvs.push_back(mesh.uvs[v]);
        }
        // remap[v] is valid here, as the test above has just set it or an earlier corner of this
        // cell did.
        out.indices.push_back(remap[v]);
      }
    }
  }
  return cells;
}

}  // namespace tc
