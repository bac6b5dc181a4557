#pragma once
#include <cstdint>

namespace tc {

/// Handle of a mesh held by the renderer. The default value (0) is "no mesh".
struct MeshId {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(MeshId, MeshId) = default;
};

/// Handle of a texture held by the renderer. The default value (0) is "no texture" (plain white).
struct TextureId {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(TextureId, TextureId) = default;
};

/// Horizontal anchoring of text relative to the x it is drawn at.
enum class TextAlign { Left, Center, Right };

enum class FontStyle { Regular, Bold };

/// What the last rendered frame cost; for benchmarks and tests.
struct RenderStats {
  int scenes = 0;
  int drawCalls = 0;  ///< GL draw calls, 3D and 2D
  int instances = 0;  ///< 3D instances drawn after culling
  int culled = 0;     ///< 3D instances outside their camera's view
  int64_t triangles = 0;
  int uiQuads = 0;
  /// Width (and height) of the 3D scenes' pixels as a share of the frame's: below 1 they were drawn
  /// smaller and stretched onto it (Renderer::setRenderScale).
  float sceneScale = 1.0f;
};

}  // namespace tc
