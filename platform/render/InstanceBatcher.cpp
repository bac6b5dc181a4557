#include "platform/render/InstanceBatcher.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tc {
namespace {

/// Metres of bounding radius up to which an opaque draw counts as small (drawn first).
constexpr float kSmallRadius = 16.0f;

struct Frustum {
  glm::vec4 planes[6];

  explicit Frustum(const glm::mat4& m) {
    const glm::vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                              {m[0][1], m[1][1], m[2][1], m[3][1]},
                              {m[0][2], m[1][2], m[2][2], m[3][2]},
                              {m[0][3], m[1][3], m[2][3], m[3][3]}};
    for (int i = 0; i < 3; ++i) {
      planes[2 * i] = row[3] + row[i];
      planes[2 * i + 1] = row[3] - row[i];
    }
    for (glm::vec4& p : planes) {
      const float len = glm::length(glm::vec3(p));
      if (len > 0.0f) p /= len;
    }
  }

  bool outside(const glm::vec3& centre, float radius) const {
    for (const glm::vec4& p : planes)
      if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return true;
    return false;
  }
};

}  // namespace

void InstanceBatcher::build(std::span<const RenderList::Draw> draws, const glm::mat4& viewProj,
                            const glm::vec3& cameraPosition, std::span<const MeshBounds> meshes,
                            std::span<const TextureId> textures, float cullBeyond) {
  keys_.clear();
  instances_.clear();
  batches_.clear();
  culled_ = 0;
  keys_.reserve(draws.size());
  instances_.reserve(draws.size());
  const Frustum frustum(viewProj);

  for (uint32_t i = 0; i < draws.size(); ++i) {
    const RenderList::Draw& d = draws[i];
    if (d.mesh.value >= meshes.size() || !meshes[d.mesh.value].alive) continue;
    const MeshBounds& b = meshes[d.mesh.value];
    const glm::mat3 basis(d.model);
    const float scale = std::sqrt(
        std::max({glm::dot(basis[0], basis[0]), glm::dot(basis[1], basis[1]), glm::dot(basis[2], basis[2])}));
    const glm::vec3 centre = glm::vec3(d.model * glm::vec4(b.centre, 1.0f));
    const float dist = glm::length(centre - cameraPosition);
    if (dist - b.radius * scale > cullBeyond || frustum.outside(centre, b.radius * scale)) {
      ++culled_;
      continue;
    }
    uint8_t flags = d.flags & (Batch::kUnlit | Batch::kTransparent);
    if (glm::determinant(basis) < 0.0f) flags |= Batch::kMirrored;
    const TextureId tex = d.texture < textures.size() ? textures[d.texture] : TextureId{};
    uint64_t key;
    if (flags & Batch::kTransparent) {
      // Far to near: a larger distance gives a smaller key (positive floats order like their bits).
      key = (uint64_t{1} << 63) | (uint64_t{~std::bit_cast<uint32_t>(dist)} << 16) | (flags & 7u);
    } else {
      // Grouped by flags, texture and mesh, near to far within a group so depth testing rejects
      // hidden fragments before they are shaded. Small things (riders, bikes, props) go first, as
      // they stand in front of what lies around them; then textured draws: the road, which
      // covers much of the view, then hides the ground beneath it; then the rest from small to
      // large, so the level's ground cells come last, behind everything standing on them.
      // Distance in 1/16 m, saturating at 131 km; size in half steps of log2 of the radius.
      const float worldRadius = b.radius * scale;
      const auto size =
          static_cast<uint64_t>(std::clamp(std::log2(std::max(worldRadius, 1.0f)) * 2.0f, 0.0f, 31.0f));
      const uint64_t large = worldRadius > kSmallRadius ? 1u : 0u;
      const auto near = static_cast<uint64_t>(std::min(dist * 16.0f, 2097151.0f));
      const uint64_t state = ((flags & Batch::kUnlit) ? 1u : 0u) | ((flags & Batch::kMirrored) ? 2u : 0u);
      const uint64_t plain = tex ? 0u : 1u;
      key = (state << 61) | (large << 60) | (plain << 59) | (uint64_t{tex.value & 0x1FFFu} << 46) |
            (size << 41) | (uint64_t{d.mesh.value & 0xFFFFFu} << 21) | near;
    }
    keys_.push_back({key, i, flags, tex});
  }
  std::sort(keys_.begin(), keys_.end(),
            [](const Key& a, const Key& b) { return a.key != b.key ? a.key < b.key : a.draw < b.draw; });

  for (const Key& k : keys_) {
    const RenderList::Draw& d = draws[k.draw];
    if (batches_.empty() || batches_.back().mesh != d.mesh || batches_.back().texture != k.texture ||
        batches_.back().flags != k.flags) {
      batches_.push_back({d.mesh, k.texture, k.flags, static_cast<uint32_t>(instances_.size()), 0});
    }
    ++batches_.back().count;
    instances_.push_back({d.model, d.color, glm::vec4(d.uvOffset, 0.0f, 0.0f)});
  }
}

}  // namespace tc
