#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/MeshData.h"

namespace tc {

/// Gathers many coloured low-poly primitives into one mesh (one draw for a level's scenery).
/// Positions are in the level's frame, metres; `yaw` turns about +y, radians; colours are RGB.
class MeshBatch {
 public:
  /// A box of `size` whose bottom face is centred on `base`.
  void box(glm::vec3 base, glm::vec3 size, float yaw, glm::vec3 color);
  /// A box with a full rotation (pitch about x, then yaw), centred on `centre`.
  void boxAt(glm::vec3 centre, glm::vec3 size, float yaw, float pitch, glm::vec3 color);
  /// Upright cylinder (axis y) standing on `base`.
  void cylinder(glm::vec3 base, float radius, float height, glm::vec3 color, int segments = 8);
  /// Upright cone standing on `base`, tip up.
  void cone(glm::vec3 base, float radius, float height, glm::vec3 color, int segments = 8);
  /// Ellipsoid centred on `centre` with the given radii.
  void blob(glm::vec3 centre, glm::vec3 radii, float yaw, glm::vec3 color);
  /// A flat quad strip between two lines of equal length (left and right edges), at height y.
  void strip(const glm::vec2* left, const glm::vec2* right, size_t n, float y, glm::vec3 color);

  const MeshData& mesh() const { return mesh_; }
  MeshData take() { return std::move(mesh_); }
  bool empty() const { return mesh_.positions.empty(); }
  size_t vertexCount() const { return mesh_.positions.size(); }

 private:
  void add(const MeshData& unit, const glm::mat4& m, glm::vec3 color);
  MeshData mesh_;
};

/// `mesh` cut into square cells of `cellSize` metres on the ground (x, z), one mesh per non-empty
/// cell in a fixed order, each triangle in the cell of its centre: the renderer culls cells one
/// by one where a whole level's mesh never leaves the view. Normals, colours and uvs follow their
/// vertices; a vertex shared by triangles of two cells is copied into both. A size of 0 or less
/// gives the mesh whole.
std::vector<MeshData> splitIntoCells(const MeshData& mesh, float cellSize);

}  // namespace tc
