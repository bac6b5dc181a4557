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

/// Draws instanced 3D batches, lit and fogged, and the sky behind them. Batches without a
/// texture use a variant of the shader that samples none. Internal to the renderer; needs a
/// current context and the target framebuffer and viewport bound.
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
  /// Takes the camera and environment of `params` for the draws that follow.
  void begin(const FrameParams& params, const glm::mat4& viewProj, const glm::vec3& cameraPosition);
  /// Draws batches [first, end) of the uploaded ones.
  void drawBatches(const InstanceBatcher& batcher, size_t first, size_t end, const MeshStore& meshes,
                   const TextureStore& textures, RenderStats& stats);
  /// The sky on every pixel of `viewport` (GL pixels, the scissor's) still at the far plane, by
  /// the direction looked along (see FrameParams::skyTop). Only the rows that can look above the
  /// skyline are drawn: below it the sky is the horizon's colour (FrameParams::skyBottom), which
  /// the viewport must have been cleared to.
  void drawSky(const glm::ivec4& viewport, RenderStats& stats);
  /// NDC y (-1 bottom, 1 top) below which no pixel looks above the skyline, whose elevation has
  /// the sine `haze`, given the inverse of the view-projection; 1 when no pixel does. Errs low by
  /// two rows of 96 across the view's height.
  static float skyFloor(const glm::mat4& inverseViewProj, float haze);

 private:
  struct Variant {
    GlProgram program;
    int uViewProj = -1, uCamera = -1, uSunDir = -1, uSunColor = -1, uAmbient = -1, uUnlit = -1;
    int uFogColor = -1, uFog = -1, uTexture = -1;
    int unlit = -1;  ///< uUnlit as last set in this scene pass
  };
  bool build(Variant& v, bool textured, std::string* error);
  void use(Variant& v);

  Variant textured_, plain_;
  Variant* current_ = nullptr;
  GlProgram sky_;
  int uSkyInverse_ = -1, uSkyHaze_ = -1, uSkyTop_ = -1, uSkyHorizon_ = -1;
  unsigned skyVao_ = 0;
  unsigned instanceBuffer_ = 0;
  size_t capacity_ = 0;  ///< bytes
  FrameParams params_;
  glm::mat4 viewProj_{1.0f};
  glm::vec3 camera_{0.0f};
};

}  // namespace tc
