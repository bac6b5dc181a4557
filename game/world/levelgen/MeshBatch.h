#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <map>
#include <vector>

#include "platform/render/MeshData.h"

namespace tc {

/// Gathers many coloured low-poly primitives into one mesh (one draw for a level's scenery).
/// Positions are in the level's frame, metres; `yaw` turns about +y, radians; colours are RGB.
class MeshBatch {
 public:
  MeshBatch() = default;
  /// A batch cut into square cells of `cellSize` metres (> 0) as it is built: takeCells() gives
  /// what splitIntoCells(mesh, cellSize) gives for the same primitives, without the whole mesh
  /// and its copy ever being held together. mesh() and take() hold nothing in this mode.
  explicit MeshBatch(float cellSize) : cellSize_(cellSize) {}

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
  MeshData take() {
    vertices_ = 0;
    return std::move(mesh_);
  }
  /// The cells in splitIntoCells' order, each array exactly its size (cell mode only).
  std::vector<MeshData> takeCells();
  bool empty() const { return vertices_ == 0; }
  size_t vertexCount() const { return vertices_; }
  /// The highest y of any vertex added (metres), or the lowest float when none was.
  float top() const { return top_; }

 private:
  void add(const MeshData& unit, const glm::mat4& m, glm::vec3 color);
  /// One primitive's vertices (`n` of them) and its triangles (`indices`, local to it; null:
  /// the vertices three at a time), into the mesh or into the cells.
  void emit(const glm::vec3* positions, const glm::vec3* normals, size_t n, glm::vec4 color,
            const uint32_t* indices, size_t indexCount);
  MeshData mesh_;
  float cellSize_ = 0.0f;
  std::map<uint64_t, MeshData> cells_;  // by cellKey(): row by row, as splitIntoCells orders them
  struct Copy {                         // where a primitive's vertex went in a cell
    uint32_t vertex;
    uint64_t cell;  // cellKey()
    uint32_t at;
  };
  std::vector<glm::vec3> scratchPositions_, scratchNormals_;
  std::vector<Copy> copies_;
  size_t vertices_ = 0;
  float top_ = std::numeric_limits<float>::lowest();
};

/// The cell of a triangle with this centre: z row, then x column, each offset to sort unsigned.
uint64_t cellKey(glm::vec3 centre, float cellSize);

/// `mesh` cut into square cells of `cellSize` metres on the ground (x, z), one mesh per non-empty
/// cell in a fixed order, each triangle in the cell of its centre: the renderer culls cells one
/// by one where a whole level's mesh never leaves the view. Normals, colours and uvs follow their
/// vertices; a vertex shared by triangles of two cells is copied into both. A size of 0 or less
/// gives the mesh whole.
std::vector<MeshData> splitIntoCells(const MeshData& mesh, float cellSize);

}  // namespace tc
