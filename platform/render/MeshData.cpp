/*
 * Computes triangle normals and checks that a mesh's arrays agree, so that code reading the
 * optional arrays by vertex can rely on their lengths.
 */
#include "platform/render/MeshData.h"

namespace tc {

glm::vec3 faceNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  const glm::vec3 n = glm::cross(c - a, b - a);
  const float len = glm::length(n);
  // A degenerate triangle has a zero cross product; dividing by its length would put NaN in the
  // normal.
  return len > 0.0f ? n / len : glm::vec3(0.0f);
}

bool MeshData::validate(std::string* why) const {
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  const size_t n = positions.size();
  if (!normals.empty() && normals.size() != n) return fail("normals and positions differ in count");
  if (!colors.empty() && colors.size() != n) return fail("colours and positions differ in count");
  if (!uvs.empty() && uvs.size() != n) return fail("uvs and positions differ in count");
  // Without indices the positions are the triangle list; an empty mesh passes.
  if (indices.empty()) {
    if (n % 3 != 0) return fail("position count is not a multiple of 3");
    return true;
  }
  if (indices.size() % 3 != 0) return fail("index count is not a multiple of 3");
  for (uint32_t i : indices)
    if (i >= n) return fail("index out of range");
  return true;
}

}  // namespace tc
