#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

#include "platform/render/RenderList.h"

namespace tc {

/// What the batcher needs to know of a mesh: a bounding sphere in mesh space.
struct MeshBounds {
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
  uint32_t triangles = 0;
  bool alive = false;
};

/// Per-instance vertex data, as uploaded (96 bytes).
struct InstanceData {
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 uvOffset;  ///< xy used
};

/// A run of instances drawn with one instanced call.
struct Batch {
  enum : uint8_t { kUnlit = RenderList::kUnlit, kTransparent = RenderList::kTransparent, kMirrored = 4 };
  MeshId mesh;
  TextureId texture;
  uint8_t flags = 0;
  uint32_t first = 0;
  uint32_t count = 0;
};

/// Turns one scene pass's draws into instanced batches: drops draws of unknown meshes, those
/// outside the view and those wholly further than `cullBeyond` metres from the camera, groups opaque draws by
/// mesh, texture and flags (near to far within a group, queue order among equals; small draws first, then
/// textured ones, then the rest by size, so depth testing hides what stands behind), then appends transparent
/// draws far to near. Output depends only on the input, so the same list renders the same pixels. Storage is
/// reused between builds.
class InstanceBatcher {
 public:
  /// `meshes` is indexed by MeshId value, `textures` by the list's texture-name index.
  void build(std::span<const RenderList::Draw> draws, const glm::mat4& viewProj,
             const glm::vec3& cameraPosition, std::span<const MeshBounds> meshes,
             std::span<const TextureId> textures, float cullBeyond = kNoLimit);

  static constexpr float kNoLimit = 3.0e38f;

  const std::vector<InstanceData>& instances() const { return instances_; }
  const std::vector<Batch>& batches() const { return batches_; }
  int culled() const { return culled_; }

 private:
  struct Key {
    uint64_t key;
    uint32_t draw;
    uint8_t flags;
    TextureId texture;
  };
  std::vector<Key> keys_;
  std::vector<InstanceData> instances_;
  std::vector<Batch> batches_;
  int culled_ = 0;
};

}  // namespace tc
