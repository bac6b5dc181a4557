#pragma once
#include <glm/glm.hpp>

namespace tc {

/// The offscreen colour and depth buffers a scaled 3D scene is drawn into before it is stretched
/// (linear filtering) onto the frame's target, where the 2D layer is then drawn at full size.
/// Sized to the last request; internal to the renderer, needs its GL context current.
class SceneTarget {
 public:
  SceneTarget() = default;
  ~SceneTarget();
  SceneTarget(const SceneTarget&) = delete;
  SceneTarget& operator=(const SceneTarget&) = delete;

  /// Binds the buffers, (re)made at `size` pixels when they have another size; false when GL
  /// cannot give a complete framebuffer of that size.
  bool bind(glm::ivec2 size);
  /// Copies the whole of the buffers' colour onto `rect` (x, y, width, height, GL pixels) of
  /// framebuffer `destination`, filtered linearly, and leaves `destination` bound.
  void stretchOnto(unsigned destination, const glm::ivec4& rect) const;
  glm::ivec2 size() const { return size_; }

 private:
  void release();

  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
  glm::ivec2 size_{0};
};

}  // namespace tc
