/*
 * Builds simple shapes as flat-shaded triangle lists, and joins, recolours or flattens finished
 * meshes. The shape functions compute corners and texture coordinates and pass them with a rough
 * outward direction to a local Builder, which settles winding and normals, so corners need only go
 * around the face in either direction. append() bakes a transform into a part and pads the
 * optional arrays so they keep one entry per vertex; it calls flatten() for meshes that have no
 * normals. No state outlives a call.
 */
#include "platform/render/MeshGen.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>

namespace tc::meshgen {
namespace {

/// Emits faces with their own vertices, turning each so its front side faces `outward`.
struct Builder {
  MeshData mesh;

  void triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua, glm::vec2 ub, glm::vec2 uc,
                const glm::vec3& outward) {
    // Just the sign counts, so `outward` need be neither unit length nor exact. A degenerate
    // triangle gives 0, stays in the order it came and gets a zero normal.
    if (glm::dot(faceNormal(a, b, c), outward) < 0.0f) {
      std::swap(b, c);
      std::swap(ub, uc);
    }
    const glm::vec3 n = faceNormal(a, b, c);
    const auto base = static_cast<uint32_t>(mesh.positions.size());
    vertex(a, n, ua);
    vertex(b, n, ub);
    vertex(c, n, uc);
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
  }

  /// Corners in order around the quad, either direction.
  void quad(const glm::vec3 (&p)[4], const glm::vec2 (&uv)[4], const glm::vec3& outward) {
    int order[4] = {0, 1, 2, 3};
    // Adding the normals of both halves gives one direction for a quad that is not flat, and still
    // works when one half has no area.
    const glm::vec3 n0 = faceNormal(p[0], p[1], p[2]) + faceNormal(p[0], p[2], p[3]);
    // Swapping corners 1 and 3 walks the quad backwards (0, 3, 2, 1) and keeps the diagonal 0-2
    // that both triangles share.
    if (glm::dot(n0, outward) < 0.0f) std::swap(order[1], order[3]);
    const glm::vec3 sum =
        faceNormal(p[order[0]], p[order[1]], p[order[2]]) + faceNormal(p[order[0]], p[order[2]], p[order[3]]);
    const glm::vec3 n = glm::length(sum) > 0.0f ? glm::normalize(sum) : glm::vec3(0.0f);
    const auto base = static_cast<uint32_t>(mesh.positions.size());
    for (int i : order) vertex(p[i], n, uv[i]);
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }

  void vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
    mesh.uvs.push_back(uv);
  }
};

constexpr float kTwoPi = glm::two_pi<float>();

glm::vec3 onCircle(float radius, float angle, float y) {
  return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

// Writes out the implied order 0, 1, 2 and so on: once a mesh has any index, positions that no
// index names are no longer drawn.
void ensureIndexed(MeshData& m) {
  if (!m.indices.empty() || m.positions.empty()) return;
  m.indices.resize(m.positions.size());
  for (size_t i = 0; i < m.indices.size(); ++i) m.indices[i] = static_cast<uint32_t>(i);
}

}  // namespace

MeshData box(const glm::vec3& size) {
  Builder b;
  const glm::vec3 h = size * 0.5f;
  const glm::vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int axis = 0; axis < 3; ++axis) {
    const int ua = (axis + 1) % 3;
    const int va = (axis + 2) % 3;
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 n(0.0f);
      n[axis] = sign;
      glm::vec3 corner[4];
      // The signs go around the face: (-,-), (+,-), (+,+), (-,+). Both faces of an axis use this
      // order, and quad() turns the one that would face inwards.
      const float su[4] = {-1, 1, 1, -1};
      const float sv[4] = {-1, -1, 1, 1};
      for (int i = 0; i < 4; ++i) {
        corner[i][axis] = sign * h[axis];
        corner[i][ua] = su[i] * h[ua];
        corner[i][va] = sv[i] * h[va];
      }
      b.quad(corner, uv, n);
    }
  }
  // b.mesh is a member, not a local variable, so without std::move the return would copy it.
  return std::move(b.mesh);
}

MeshData cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  Builder b;
  const float y0 = -height * 0.5f;
  const float y1 = height * 0.5f;
  for (int i = 0; i < segments; ++i) {
    const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
    // Segment i ends with the same formula that starts segment i + 1, so their edges meet. The
    // last one ends at u = 1 on its own vertices instead of going back to u = 0.
    const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const float u0 = static_cast<float>(i) / static_cast<float>(segments);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 side[4] = {onCircle(radius, a0, y0), onCircle(radius, a1, y0), onCircle(radius, a1, y1),
                               onCircle(radius, a0, y1)};
    b.quad(side, {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}}, onCircle(1.0f, (a0 + a1) * 0.5f, 0.0f));
    for (float y : {y0, y1}) {
      const glm::vec3 p0 = onCircle(radius, a0, y);
      const glm::vec3 p1 = onCircle(radius, a1, y);
      auto cap = [](const glm::vec3& p) { return glm::vec2(p.x, p.z) * 0.5f + 0.5f; };
      // The sign of y makes the lower cap face down and the upper one up. cap() maps the unit
      // circle to 0..1, so the rim point (1, 0) lands at (1, 0.5).
      b.triangle(glm::vec3(0, y, 0), p0, p1, {0.5f, 0.5f}, cap(p0 / radius), cap(p1 / radius),
                 glm::vec3(0, y, 0));
    }
  }
  return std::move(b.mesh);
}

MeshData sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  // With two rings or more the first and last differ, so both poles get their triangles below.
  rings = std::max(rings, 2);
  Builder b;
  auto point = [&](int i, int j) {
    const float theta = glm::pi<float>() * static_cast<float>(j) / static_cast<float>(rings);
    const float phi = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
    return glm::vec3(radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                     radius * std::sin(theta) * std::sin(phi));
  };
  auto uvOf = [&](int i, int j) {
    return glm::vec2(static_cast<float>(i) / static_cast<float>(segments),
                     static_cast<float>(j) / static_cast<float>(rings));
  };
  for (int j = 0; j < rings; ++j) {
    for (int i = 0; i < segments; ++i) {
      const glm::vec3 p00 = point(i, j), p10 = point(i + 1, j), p11 = point(i + 1, j + 1),
                      p01 = point(i, j + 1);
      const glm::vec3 out = (p00 + p10 + p11 + p01) * 0.25f;
      // In the first ring p00 and p10 are both the top pole, in the last p11 and p01 are both the
      // bottom one, so one triangle covers the patch. With 12 segments and 8 rings that makes 12 +
      // 6 * 24 + 12 = 168 triangles.
      if (j == 0) {
        b.triangle(p00, p11, p01, uvOf(i, j), uvOf(i + 1, j + 1), uvOf(i, j + 1), out);
      } else if (j == rings - 1) {
        b.triangle(p00, p10, p01, uvOf(i, j), uvOf(i + 1, j), uvOf(i, j + 1), out);
      } else {
        b.quad({p00, p10, p11, p01}, {uvOf(i, j), uvOf(i + 1, j), uvOf(i + 1, j + 1), uvOf(i, j + 1)}, out);
      }
    }
  }
  return std::move(b.mesh);
}

MeshData cone(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  Builder b;
  const float y0 = -height * 0.5f;
  const glm::vec3 tip(0.0f, height * 0.5f, 0.0f);
  for (int i = 0; i < segments; ++i) {
    const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const glm::vec3 p0 = onCircle(radius, a0, y0);
    const glm::vec3 p1 = onCircle(radius, a1, y0);
    const float u0 = static_cast<float>(i) / static_cast<float>(segments);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    // The tip is a separate vertex for each face and takes the middle u of its segment, such as
    // 0.125 for the first of 4.
    b.triangle(p0, p1, tip, {u0, 1}, {u1, 1}, {(u0 + u1) * 0.5f, 0}, onCircle(1.0f, (a0 + a1) * 0.5f, 0.0f));
    b.triangle(glm::vec3(0, y0, 0), p0, p1, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -1, 0});
  }
  return std::move(b.mesh);
}

MeshData plane(float width, float depth, int divisions, float uvRepeat) {
  divisions = std::max(divisions, 1);
  Builder b;
  const float step = 1.0f / static_cast<float>(divisions);
  for (int j = 0; j < divisions; ++j) {
    for (int i = 0; i < divisions; ++i) {
      const float s0 = static_cast<float>(i) * step, s1 = s0 + step;
      const float t0 = static_cast<float>(j) * step, t1 = t0 + step;
      // Shifts 0..1 to be centred on the origin: with width 8 and 4 divisions, column 1 starts at
      // s = 0.25, which is x = -2.
      auto at = [&](float s, float t) { return glm::vec3((s - 0.5f) * width, 0.0f, (t - 0.5f) * depth); };
      b.quad({at(s0, t0), at(s1, t0), at(s1, t1), at(s0, t1)},
             {glm::vec2(s0, t0) * uvRepeat, glm::vec2(s1, t0) * uvRepeat, glm::vec2(s1, t1) * uvRepeat,
              glm::vec2(s0, t1) * uvRepeat},
             {0, 1, 0});
    }
  }
  return std::move(b.mesh);
}

MeshData quad(float width, float height) {
  Builder b;
  const float w = width * 0.5f, h = height * 0.5f;
  b.quad({{-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 0, -1});
  return std::move(b.mesh);
}

MeshData roadRibbon(std::span<const glm::vec3> centre, std::span<const float> widths, bool closed,
                    float uvLength) {
  const size_t n = centre.size();
  if (n < 2 || widths.empty()) return {};
  auto widthAt = [&](size_t i) { return widths.size() == n ? widths[i] : widths[0]; };
  // A first width of zero cannot divide the distance, so 1 takes its place.
  if (uvLength <= 0.0f) uvLength = widthAt(0) > 0.0f ? widthAt(0) : 1.0f;

  // Slopes are dropped to keep the strip level across; a vertical or zero-length segment has no
  // flat direction and gives zero.
  auto flatDir = [](const glm::vec3& d) {
    const glm::vec3 f(d.x, 0.0f, d.z);
    const float len = glm::length(f);
    return len > 1e-6f ? f / len : glm::vec3(0.0f);
  };
  // Right-hand side at each point: the average of the adjoining segments' sides, lengthened at
  // bends so the edges stay parallel to the centre line (at most twice the half width).
  std::vector<glm::vec3> right(n);
  glm::vec3 last(1.0f, 0.0f, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const bool hasPrev = i > 0 || closed;
    const bool hasNext = i + 1 < n || closed;
    // n is added before 1 is taken off because i is unsigned; at i = 0 of a closed ribbon this
    // yields n - 1.
    const glm::vec3 in = hasPrev ? flatDir(centre[i] - centre[(i + n - 1) % n]) : glm::vec3(0.0f);
    const glm::vec3 out = hasNext ? flatDir(centre[(i + 1) % n] - centre[i]) : glm::vec3(0.0f);
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    glm::vec3 dir = flatDir(in + out);
    // When the road doubles straight back, in + out is zero and the outgoing direction decides.
    if (dir == glm::vec3(0.0f)) dir = glm::length(out) > 0.0f ? out : in;
    // Repeated points leave no direction at all, so the previous side is reused, or +X at the
    // start.
    if (dir == glm::vec3(0.0f)) {
      right[i] = last;
      continue;
    }
    glm::vec3 side = glm::cross(up, dir);
    const glm::vec3 segDir = glm::length(out) > 0.0f ? out : in;
    // c is the cosine of half the bend. A 90 degree turn gives 0.707 and lengthens the side to
    // 1.414; from 120 degrees on the floor of 0.5 holds it at 2.
    const float c = glm::dot(side, glm::cross(up, segDir));
    side /= std::max(c, 0.5f);
    right[i] = last = side;
  }

  Builder b;
  float v = 0.0f;
  const size_t segments = closed ? n : n - 1;
  for (size_t s = 0; s < segments; ++s) {
    const size_t i = s, j = (s + 1) % n;
    const glm::vec3 ri = right[i] * (widthAt(i) * 0.5f);
    const glm::vec3 rj = right[j] * (widthAt(j) * 0.5f);
    const float v1 = v + glm::length(centre[j] - centre[i]) / uvLength;
    // Neighbouring quads use the same right[] vector at their common point, so no gap opens
    // between them.
    b.quad({centre[i] - ri, centre[i] + ri, centre[j] + rj, centre[j] - rj},
           {{0, v}, {1, v}, {1, v1}, {0, v1}}, {0, 1, 0});
    v = v1;
  }
  return std::move(b.mesh);
}

MeshData roadRibbon(std::span<const glm::vec3> centre, float width, bool closed, float uvLength) {
  return roadRibbon(centre, std::span<const float>(&width, 1), closed, uvLength);
}

void append(MeshData& into, const MeshData& part, const glm::mat4& transform) {
  if (part.positions.empty()) return;
  // The copy leaves the caller's part untouched when normals or indices are added, and lets a mesh
  // be appended to itself.
  MeshData src = part;
  if (src.normals.empty()) flatten(src);
  ensureIndexed(src);
  ensureIndexed(into);
  const bool hadVertices = !into.positions.empty();
  // Has to happen before `base` is taken, as flatten() can change the number of vertices.
  if (into.normals.empty() && hadVertices) flatten(into);
  const auto base = static_cast<uint32_t>(into.positions.size());
  // The inverse transpose keeps normals perpendicular under uneven scaling: stretching X by 2
  // turns the direction (1, 1, 0) into (0.5, 1, 0).
  const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(transform));
  for (size_t i = 0; i < src.positions.size(); ++i) {
    into.positions.push_back(glm::vec3(transform * glm::vec4(src.positions[i], 1.0f)));
    const glm::vec3 n = normalMatrix * src.normals[i];
    into.normals.push_back(glm::length(n) > 0.0f ? glm::normalize(n) : n);
  }
  auto merge = [&](auto& dst, const auto& from, auto fill) {
    if (from.empty() && dst.empty()) return;
    // Pads the older vertices first: a coloured part added to 24 uncoloured vertices gives 24
    // white entries, then its own.
    dst.resize(base, fill);
    if (from.empty())
      dst.resize(into.positions.size(), fill);
    else
      dst.insert(dst.end(), from.begin(), from.end());
  };
  merge(into.colors, src.colors, glm::vec4(1.0f));
  merge(into.uvs, src.uvs, glm::vec2(0.0f));
  // Mirroring reverses the winding, while the normal matrix already turns normals the right way;
  // swapping two indices brings the winding back in line with them.
  const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
  for (size_t t = 0; t + 2 < src.indices.size(); t += 3) {
    into.indices.push_back(base + src.indices[t]);
    into.indices.push_back(base + src.indices[t + (mirrored ? 2 : 1)]);
    into.indices.push_back(base + src.indices[t + (mirrored ? 1 : 2)]);
  }
}

MeshData& setColor(MeshData& mesh, const glm::vec4& color) {
  // Covers the vertices present now, so call it once the shape is complete.
  mesh.colors.assign(mesh.positions.size(), color);
  return mesh;
}

void flatten(MeshData& mesh) {
  // Built apart because several triangles may read the same source vertex. Old normals and
  // vertices that no index names are dropped; 8 cube corners with 36 indices become 36 vertices.
  // Indices are used unchecked and must be in range.
  MeshData out;
  const size_t count = mesh.indices.empty() ? mesh.positions.size() : mesh.indices.size();
  out.positions.reserve(count);
  out.normals.reserve(count);
  for (size_t t = 0; t + 2 < count; t += 3) {
    uint32_t idx[3];
    for (int k = 0; k < 3; ++k)
      idx[k] = mesh.indices.empty() ? static_cast<uint32_t>(t + k) : mesh.indices[t + k];
    const glm::vec3 n = faceNormal(mesh.positions[idx[0]], mesh.positions[idx[1]], mesh.positions[idx[2]]);
    for (uint32_t i : idx) {
      out.positions.push_back(mesh.positions[i]);
      out.normals.push_back(n);
      if (!mesh.colors.empty()) out.colors.push_back(mesh.colors[i]);
      if (!mesh.uvs.empty()) out.uvs.push_back(mesh.uvs[i]);
      out.indices.push_back(static_cast<uint32_t>(out.indices.size()));
    }
  }
  mesh = std::move(out);
}

}  // namespace tc::meshgen
