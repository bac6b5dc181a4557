#pragma once
#include <cstddef>
#include <glm/glm.hpp>
#include <string>

#include "platform/render/FrameParams.h"
#include "platform/render/GlProgram.h"
#include "platform/render/InstanceBatcher.h"
#include "platform/render/MeshStore.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/TextureStore.h"

namespace tc {

/// Draws instanced 3D batches with the one lit, fogged, textured shader. Internal to the
/// renderer; needs a current context and the target framebuffer and viewport bound.
class ScenePass {
 public:
  ScenePass() = default;
  ~ScenePass();
  ScenePass(const ScenePass&) = delete;
  ScenePass& operator=(const ScenePass&) = delete;

  bool init(std::string* error);
  /// Buffer the meshes' vertex arrays read instance data from.
  unsigned instanceBuffer() const { return instanceBuffer_; }

  /// Uploads the batcher's instances for this scene pass.
  void upload(const InstanceBatcher& batcher);
  /// Binds the shader with the camera and environment of `params`.
  void begin(const FrameParams& params, const glm::mat4& viewProj, const glm::vec3& cameraPosition);
  /// Draws batches [first, end) of the uploaded ones.
  void drawBatches(const InstanceBatcher& batcher, size_t first, size_t end, const MeshStore& meshes,
                   const TextureStore& textures, RenderStats& stats);

 private:
  GlProgram program_;
  unsigned instanceBuffer_ = 0;
  size_t capacity_ = 0;  ///< bytes
  int uViewProj_ = -1, uCamera_ = -1, uSunDir_ = -1, uSunColor_ = -1, uAmbient_ = -1, uUnlit_ = -1;
  int uFogColor_ = -1, uFog_ = -1, uTexture_ = -1;
};

}  // namespace tc
