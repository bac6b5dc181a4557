#include "game/world/levelgen/MeshBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace tc::test {
namespace {

using Triangle = std::tuple<float, float, float, float, float, float, float, float, float>;

/// Every triangle of `m` by its corners' positions, in order, so splits can be compared.
std::multiset<Triangle> triangles(const MeshData& m) {
  std::multiset<Triangle> out;
  for (size_t t = 0; t < m.triangleCount(); ++t) {
    glm::vec3 p[3];
    for (size_t k = 0; k < 3; ++k) p[k] = m.positions[m.indices.empty() ? 3 * t + k : m.indices[3 * t + k]];
    out.insert({p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y, p[2].z});
  }
  return out;
}

TEST(MeshBatchTest, CellsHoldEveryTriangleOnceEachInTheCellOfItsCentre) {
  MeshBatch b;
  // Boxes either side of cell lines (one straddling x = 0 and z = 100), a long strip across
  // three cells, and negative coordinates.
  b.box({-5, 0, 5}, {4, 3, 4}, 0.3f, {1, 0, 0});
  b.box({0, 0, 100}, {6, 10, 6}, 0.0f, {0, 1, 0});
  b.cylinder({-150, 0, -40}, 2, 5, {0, 0, 1});
  const glm::vec2 left[] = {{0, 0}, {0, 120}, {0, 250}}, right[] = {{8, 0}, {8, 120}, {8, 250}};
  b.strip(left, right, 3, 0.1f, {1, 1, 1});
  const MeshData whole = b.mesh();

  const std::vector<MeshData> cells = splitIntoCells(whole, 100.0f);
  ASSERT_GT(cells.size(), 4u);
  std::multiset<Triangle> together;
  for (const MeshData& c : cells) {
    std::string why;
    ASSERT_TRUE(c.validate(&why)) << why;
    ASSERT_FALSE(c.indices.empty());
    EXPECT_EQ(c.normals.size(), c.positions.size());
    EXPECT_EQ(c.colors.size(), c.positions.size());
    // One cell per mesh: the centres of all its triangles fall in the same square.
    std::set<std::pair<int, int>> squares;
    for (size_t t = 0; t < c.triangleCount(); ++t) {
      glm::vec3 centre(0.0f);
      for (size_t k = 0; k < 3; ++k) centre += c.positions[c.indices[3 * t + k]] / 3.0f;
      squares.insert(
          {static_cast<int>(std::floor(centre.x / 100.0f)), static_cast<int>(std::floor(centre.z / 100.0f))});
    }
    EXPECT_EQ(squares.size(), 1u);
    const auto mine = triangles(c);
    together.insert(mine.begin(), mine.end());
  }
  EXPECT_EQ(together, triangles(whole));

  // Colours travel with their vertices: the red box's corners stay red wherever they went.
  size_t red = 0;
  for (const MeshData& c : cells)
    for (size_t i = 0; i < c.positions.size(); ++i)
      if (c.colors[i] == glm::vec4(1, 0, 0, 1)) {
        ++red;
        EXPECT_LT(glm::length(glm::vec2(c.positions[i].x + 5, c.positions[i].z - 5)), 3.0f);
      }
  EXPECT_GT(red, 0u);
}

TEST(MeshBatchTest, SplittingIsFixedAndHandlesTheEdgeCases) {
  MeshBatch b;
  for (int i = 0; i < 30; ++i)
    b.box({i * 37.0f - 500, 0, i * -23.0f}, {2, 2, 2}, 0.1f * i, {0.5f, 0.5f, 0.5f});
  const auto once = splitIntoCells(b.mesh(), 100.0f), twice = splitIntoCells(b.mesh(), 100.0f);
  ASSERT_EQ(once.size(), twice.size());
  for (size_t i = 0; i < once.size(); ++i) EXPECT_EQ(once[i].positions, twice[i].positions);

  EXPECT_TRUE(splitIntoCells(MeshData{}, 100.0f).empty());
  // No cell size: the mesh whole.
  ASSERT_EQ(splitIntoCells(b.mesh(), 0.0f).size(), 1u);
  EXPECT_EQ(splitIntoCells(b.mesh(), 0.0f)[0].positions, b.mesh().positions);
  // Unindexed input (positions three at a time) with uvs.
  MeshData loose;
  loose.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {300, 0, 0}, {301, 0, 0}, {300, 0, 1}};
  loose.uvs = {{0, 0}, {1, 0}, {0, 1}, {5, 5}, {6, 5}, {5, 6}};
  const auto cells = splitIntoCells(loose, 100.0f);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].uvs[0], glm::vec2(0, 0));
  EXPECT_EQ(cells[1].uvs[0], glm::vec2(5, 5));
  EXPECT_EQ(cells[1].indices, (std::vector<uint32_t>{0, 1, 2}));
}

// A batch cut into cells as it is built gives exactly what cutting the whole mesh gives: the
// same cells in the same order, vertex for vertex (the track's meshes, and with them what is
// drawn, do not depend on which way they were made).
TEST(MeshBatchTest, CellsMadeWhileBuildingEqualTheWholeMeshSplit) {
  MeshBatch whole, cut(100.0f);
  for (MeshBatch* b : {&whole, &cut}) {
    for (int i = 0; i < 40; ++i) {
      // Primitives astride cell lines (x = 0, 100; z = -100, 0), turned and pitched.
      const glm::vec3 at(i * 9.7f - 150, 0, i * -6.1f + 60);
      b->box(at, {3, 2, 14}, 0.4f * i, {0.5f, 0.1f, 0});
      b->boxAt(at + glm::vec3(0, 3, 0), {8, 1, 1}, 0.2f * i, 0.3f, {0, 1, 0});
      b->cone(at + glm::vec3(4, 0, 0), 3, 6, {0, 0.5f, 0}, i % 3 == 0 ? 6 : 12);
      b->cylinder(at - glm::vec3(4, 0, 0), 1.5f, 4, {0.2f, 0.2f, 0.2f});
      b->blob(at + glm::vec3(0, 8, 0), {5, 2, 5}, 0.1f * i, {1, 1, 1});
    }
    const glm::vec2 left[] = {{-20, -180}, {-10, -30}, {95, 40}, {130, 260}};
    const glm::vec2 right[] = {{-12, -180}, {-2, -30}, {103, 40}, {138, 260}};
    b->strip(left, right, 4, 0.05f, {0.9f, 0.9f, 0.9f});
  }
  EXPECT_EQ(cut.vertexCount(), whole.vertexCount());
  EXPECT_EQ(cut.top(), whole.top());
  const std::vector<MeshData> expected = splitIntoCells(whole.mesh(), 100.0f), got = cut.takeCells();
  ASSERT_GT(expected.size(), 6u);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].positions, expected[i].positions) << "cell " << i;
    EXPECT_EQ(got[i].normals, expected[i].normals) << "cell " << i;
    EXPECT_EQ(got[i].colors, expected[i].colors) << "cell " << i;
    EXPECT_EQ(got[i].indices, expected[i].indices) << "cell " << i;
    EXPECT_TRUE(got[i].uvs.empty());
  }
  EXPECT_TRUE(cut.mesh().positions.empty()) << "the whole mesh is never held";
  EXPECT_TRUE(MeshBatch(100.0f).takeCells().empty());
}

}  // namespace
}  // namespace tc::test
