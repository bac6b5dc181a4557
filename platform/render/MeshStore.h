#pragma once
#include <span>
#include <string>
#include <vector>

#include "platform/render/InstanceBatcher.h"
#include "platform/render/MeshData.h"
#include "platform/render/RenderTypes.h"

namespace tc {

/// Meshes uploaded to GL, each with its own vertex array that also reads per-instance data from
/// the scene pass's instance buffer. Internal to the renderer; needs a current context.
class MeshStore {
 public:
  struct GlMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
  };

  MeshStore() {
    bounds_.emplace_back();
    meshes_.emplace_back();
  }
  ~MeshStore();
  MeshStore(const MeshStore&) = delete;
  MeshStore& operator=(const MeshStore&) = delete;

  /// Nothing, with the reason, for inconsistent data. Meshes without normals get face normals.
  MeshId create(const MeshData& data, unsigned instanceBuffer, std::string* error);
  void destroy(MeshId id);
  /// Null for unknown or destroyed meshes.
  const GlMesh* find(MeshId id) const;
  /// Indexed by MeshId value (entry 0 unused).
  std::span<const MeshBounds> bounds() const { return bounds_; }

  /// Points the bound vertex array's instance attributes at `byteOffset` of the bound array buffer.
  static void pointInstances(size_t byteOffset);

 private:
  std::vector<MeshBounds> bounds_;
  std::vector<GlMesh> meshes_;
};

}  // namespace tc
