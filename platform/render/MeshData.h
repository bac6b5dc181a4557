#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace tc {

/// Geometry in the game's axes (+X right, +Y up, +Z forward). A triangle (a, b, c) is seen from the
/// side its normal points to when cross(c - a, b - a) points that way; faceNormal() gives it.
struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;  ///< one per position, or empty: face normals are computed
  std::vector<glm::vec4> colors;   ///< one per position, or empty: white
  std::vector<glm::vec2> uvs;      ///< one per position, or empty: (0, 0)
  std::vector<uint32_t> indices;   ///< triangle list, or empty: positions taken three at a time

  size_t triangleCount() const { return (indices.empty() ? positions.size() : indices.size()) / 3; }
  /// False with the reason when the arrays disagree in size or an index is out of range.
  bool validate(std::string* why = nullptr) const;
};

/// Normal of the front side of triangle (a, b, c); zero for a degenerate triangle.
glm::vec3 faceNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

}  // namespace tc
