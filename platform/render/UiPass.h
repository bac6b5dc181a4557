#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/render/Font.h"
#include "platform/render/GlProgram.h"
#include "platform/render/RenderList.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/TextureStore.h"

namespace tc {

/// Fonts the 2D layer draws text with: one per FontStyle, null when it could not be loaded.
struct UiFonts {
  const Font* font[2] = {nullptr, nullptr};
  TextureId atlas[2];
};

/// Draws coloured, textured quads: the sky behind a scene pass, the 2D layer and the overlays.
/// Internal to the renderer; needs a current context.
class UiPass {
 public:
  UiPass() = default;
  ~UiPass();
  UiPass(const UiPass&) = delete;
  UiPass& operator=(const UiPass&) = delete;

  bool init(std::string* error);
  /// The list's 2D items in order, then its overlays, over the whole bound framebuffer.
  void drawLayer(const RenderList& list, const UiFonts& fonts, const TextureStore& textures,
                 RenderStats& stats);

 private:
  struct Vertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
  };
  struct Run {
    unsigned texture;
    uint32_t firstQuad, quads;
  };
  void quad(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& uv0, const glm::vec2& uv1,
            const glm::vec4& top, const glm::vec4& bottom, unsigned texture);
  void flush(const glm::mat4& projection, float depth, RenderStats& stats);

  GlProgram program_;
  int uProjection_ = -1, uDepth_ = -1, uTexture_ = -1;
  unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
  size_t vertexCapacity_ = 0;  ///< vertices
  size_t quadCapacity_ = 0;    ///< quads the index buffer covers
  std::vector<Vertex> vertices_;
  std::vector<Run> runs_;
  std::vector<GlyphQuad> glyphs_;
};

}  // namespace tc
