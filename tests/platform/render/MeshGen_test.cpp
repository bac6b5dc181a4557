/*
 * Checks generated geometry numerically, without drawing it: tests build a mesh, walk its index
 * list three entries at a time and compare what the winding says, through faceNormal, with stored
 * normals or known directions. centroid and distanceToLine turn "faces outwards" and "keeps its
 * width" into numbers. The tests of roadRibbon, append and flatten depend on vertex order as well
 * as on shape.
 */
#include "platform/render/MeshGen.h"

#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace tc {
namespace {

struct Primitive {
  const char* name;
  std::function<MeshData()> make;
};

glm::vec3 centroid(const MeshData& m, size_t t) {
  return (m.positions[m.indices[t]] + m.positions[m.indices[t + 1]] + m.positions[m.indices[t + 2]]) / 3.0f;
}

// Every closed primitive must face outwards: stored normals match the winding's front side and
// point away from the centre, so back-face culling keeps the outside.
TEST(MeshGen, ClosedPrimitivesAreFlatAndFaceOutwards) {
  const std::vector<Primitive> primitives = {
      {"box",
       [] {
         return meshgen::box({2, 1, 3});
       }},
      {"cylinder", [] { return meshgen::cylinder(0.4f, 0.2f, 10); }},
      {"sphere", [] { return meshgen::sphere(1.5f, 9, 6); }},
      {"cone", [] { return meshgen::cone(1, 2, 7); }},
  };
  for (const Primitive& p : primitives) {
    SCOPED_TRACE(p.name);
    const MeshData m = p.make();
    std::string why;
    // Stops here on a broken mesh, because the loop below uses indices and normals without range
    // checks.
    ASSERT_TRUE(m.validate(&why)) << why;
    ASSERT_GT(m.triangleCount(), 0u);
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                      c = m.positions[m.indices[t + 2]];
      const glm::vec3 wound = faceNormal(a, b, c);
      // A triangle without area, with two corners in one place for example, has no direction to
      // compare, so it is passed over.
      if (wound == glm::vec3(0.0f)) continue;
      // Unit normals give 1 when the directions are equal, here at all three corners, so faces
      // meeting at an angle cannot share vertices.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(glm::dot(m.normals[m.indices[t + k]], wound), 1.0f, 1e-4f);
      // Works as an outward test because the origin lies inside these convex shapes; a face whose
      // plane passed through the origin would give 0 and fail.
      EXPECT_GT(glm::dot(wound, centroid(m, t)), 0.0f) << "triangle " << t / 3 << " faces inwards";
    }
  }
}

TEST(MeshGen, BoxSpansItsSize) {
  const MeshData m = meshgen::box({2, 4, 6});
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const auto& p : m.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  EXPECT_EQ(lo, glm::vec3(-1, -2, -3));
  EXPECT_EQ(hi, glm::vec3(1, 2, 3));
  EXPECT_EQ(m.triangleCount(), 12u);
}

TEST(MeshGen, PlaneFacesUpAndQuadFacesMinusZ) {
  for (const auto& [mesh, expected] : {std::pair{meshgen::plane(10, 20, 3, 2.0f), glm::vec3(0, 1, 0)},
                                       {meshgen::quad(2, 1), glm::vec3(0, 0, -1)}}) {
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
      const glm::vec3 n = faceNormal(mesh.positions[mesh.indices[t]], mesh.positions[mesh.indices[t + 1]],
                                     mesh.positions[mesh.indices[t + 2]]);
      EXPECT_NEAR(glm::dot(n, expected), 1.0f, 1e-5f);
    }
  }
  const MeshData plane = meshgen::plane(10, 20, 3, 2.0f);
  EXPECT_EQ(plane.triangleCount(), 18u);
  float maxU = 0;
  for (const auto& uv : plane.uvs) maxU = std::max(maxU, uv.x);
  EXPECT_FLOAT_EQ(maxU, 2.0f);
}

TEST(MeshGen, QuadHasImageOrientedUvs) {
  const MeshData q = meshgen::quad(2, 2);
  for (size_t i = 0; i < q.positions.size(); ++i) {
    // Seen from the front (+X to the right), u grows to the right and v grows downwards.
    EXPECT_FLOAT_EQ(q.uvs[i].x, q.positions[i].x > 0 ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(q.uvs[i].y, q.positions[i].y > 0 ? 0.0f : 1.0f);
  }
}

/// Distance of `p` from the infinite line through `a` and `b`, in the XZ plane.
float distanceToLine(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec2 d = glm::normalize(glm::vec2(b.x - a.x, b.z - a.z));
  const glm::vec2 q(p.x - a.x, p.z - a.z);
  // Cross product with a unit direction: for a line along +Z, d = (0, 1), and q = (-2, 0) gives
  // |-2 * 1 - 0 * 0| = 2.
  return std::abs(q.x * d.y - q.y * d.x);
}

TEST(MeshGen, RoadRibbonKeepsItsWidthRoundABend) {
  // Straight north, then a right-angle turn east.
  const std::vector<glm::vec3> line = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {10, 0, 20}};
  const MeshData road = meshgen::roadRibbon(line, 4.0f);
  ASSERT_TRUE(road.validate());
  EXPECT_EQ(road.triangleCount(), 6u);
  // Each segment's quad has its edges parallel to that segment at half the width, so the
  // corners mitre instead of pinching the road at the bend.
  for (size_t v = 0; v < road.positions.size(); ++v) {
    // Relies on four vertices per segment, stored in segment order: 12 vertices map to segments 0
    // to 2, and line[segment + 1] ends at the last point. A mitred inner corner at the bend, (2,
    // 0, 18), is 2 from both neighbouring segments.
    const size_t segment = v / 4;
    EXPECT_NEAR(distanceToLine(road.positions[v], line[segment], line[segment + 1]), 2.0f, 1e-4f);
  }
  for (size_t i = 0; i < road.positions.size(); ++i) {
    EXPECT_GT(road.normals[i].y, 0.99f);
    // u = 0 on the left edge looking along the road: at the first point (heading +Z) that is -X.
    if (road.positions[i].z == 0.0f) {
      EXPECT_FLOAT_EQ(road.uvs[i].x, road.positions[i].x < 0 ? 0.0f : 1.0f);
    }
  }
  float maxV = 0;
  for (const auto& uv : road.uvs) maxV = std::max(maxV, uv.y);
  EXPECT_FLOAT_EQ(maxV, 30.0f / 4.0f);  // 30 m of centre line in units of the width
}

TEST(MeshGen, RoadRibbonVariantsAndDegenerateInput) {
  const std::vector<glm::vec3> square = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
  // Closing joins the last point to the first: 4 segments of two triangles, against 3 segments
  // when open.
  EXPECT_EQ(meshgen::roadRibbon(square, 2.0f, true).triangleCount(), 8u);
  EXPECT_EQ(meshgen::roadRibbon(square, 2.0f, false).triangleCount(), 6u);

  const std::vector<float> widths = {2, 2, 6, 6};
  // The spans select the first two points and the widths 2 and 6, so the far end reaches 6 / 2 = 3
  // to either side of x = 0.
  const MeshData widening = meshgen::roadRibbon(std::span(square).first(2), std::span(widths).subspan(1, 2));
  float maxX = 0;
  for (const auto& p : widening.positions) maxX = std::max(maxX, std::abs(p.x));
  EXPECT_FLOAT_EQ(maxX, 3.0f);

  EXPECT_TRUE(meshgen::roadRibbon(std::span(square).first(1), 2.0f).positions.empty());
  // A repeated point must not produce NaNs.
  const std::vector<glm::vec3> stutter = {{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 9}};
  for (const auto& p : meshgen::roadRibbon(stutter, 2.0f).positions) EXPECT_FALSE(glm::any(glm::isnan(p)));
}

TEST(MeshGen, AppendMovesPartsAndKeepsMirroredFacesOutside) {
  MeshData bike;
  MeshData wheel = meshgen::cylinder(0.3f, 0.1f, 8);
  meshgen::setColor(wheel, {0, 0, 0, 1});
  meshgen::append(bike, meshgen::box({1, 1, 1}));
  const size_t boxVertices = bike.positions.size();
  const glm::vec3 offset(0, 0, 2);
  // The scale acts first, mirroring the wheel about its own centre, and then the wheel moves 2
  // along Z. Mirroring reverses the winding, so append has to turn the index order round or the
  // faces would point inwards.
  meshgen::append(bike, wheel, glm::scale(glm::translate(glm::mat4(1), offset), glm::vec3(-1, 1, 1)));
  ASSERT_TRUE(bike.validate());
  ASSERT_EQ(bike.colors.size(), bike.positions.size());
  EXPECT_EQ(bike.colors.front(), glm::vec4(1.0f));  // the box had no colours: white
  EXPECT_EQ(bike.colors.back(), glm::vec4(0, 0, 0, 1));
  for (size_t t = 0; t < bike.indices.size(); t += 3) {
    if (bike.indices[t] < boxVertices) continue;
    const glm::vec3 n = faceNormal(bike.positions[bike.indices[t]], bike.positions[bike.indices[t + 1]],
                                   bike.positions[bike.indices[t + 2]]);
    // Measured from the wheel's own centre, since the origin is outside the wheel.
    EXPECT_GT(glm::dot(n, centroid(bike, t) - offset), 0.0f);
    EXPECT_NEAR(glm::dot(n, bike.normals[bike.indices[t]]), 1.0f, 1e-4f);
  }
}

TEST(MeshGen, FlattenGivesEachTriangleItsFaceNormal) {
  MeshData shared;
  // Vertices 0 and 1 belong to both triangles, whose faces point in different directions, so
  // flatten must split them: 6 indices become 6 vertices.
  shared.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  shared.indices = {0, 1, 2, 0, 3, 1};
  meshgen::flatten(shared);
  ASSERT_EQ(shared.positions.size(), 6u);
  EXPECT_EQ(shared.normals[0], faceNormal(shared.positions[0], shared.positions[1], shared.positions[2]));
  // The usual right-handed product (b - a) x (c - a) would be (0, 0, -1) here; faceNormal gives
  // the opposite direction.
  EXPECT_EQ(shared.normals[0], glm::vec3(0, 0, 1));
  EXPECT_EQ(shared.normals[3], glm::vec3(1, 0, 0));
}

TEST(MeshData, ValidateNamesTheProblem) {
  MeshData m = meshgen::box({1, 1, 1});
  std::string why;
  EXPECT_TRUE(m.validate(&why));
  // Three entries keep the count a multiple of three, so the range check is what must fail.
  m.indices.push_back(9999);
  m.indices.push_back(0);
  m.indices.push_back(0);
  EXPECT_FALSE(m.validate(&why));
  EXPECT_NE(why.find("index"), std::string::npos);
  m = meshgen::box({1, 1, 1});
  m.colors.resize(3);
  EXPECT_FALSE(m.validate(&why));
  MeshData loose;
  // Without indices the positions are taken three at a time, and 4 leaves one over.
  loose.positions.resize(4);
  EXPECT_FALSE(loose.validate(&why));
}

}  // namespace
}  // namespace tc
