#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Material.h"
#include "platform/render/FrameParams.h"
#include "platform/render/RenderTypes.h"

namespace tc {

/// Everything one frame draws, filled by the engine and handed to the renderer: scene passes with
/// their 3D draws, then a 2D layer in the 1280x720 reference space (origin top-left, y down),
/// then full-screen overlays. Plain data, no GL. clear() keeps the storage, so a list refilled
/// every frame stops allocating once it has seen its largest frame.
class RenderList {
 public:
  /// Flags of a draw.
  enum : uint8_t { kUnlit = 1, kTransparent = 2 };

  struct Draw {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec2 uvOffset;
    MeshId mesh;
    uint16_t texture;  ///< index into textureNames(); 0 for none
    uint8_t flags;
  };
  struct Scene {
    FrameParams params;
    uint32_t firstDraw = 0;
    uint32_t drawCount = 0;
  };
  enum class UiKind : uint8_t { Rect, Text };
  struct UiItem {
    UiKind kind;
    TextAlign align;
    FontStyle style;
    TextureId texture;
    glm::vec4 rect;  ///< Rect: x, y, width, height. Text: x, y, pixel size, unused.
    glm::vec4 color;
    glm::vec4 uv;  ///< Rect: u0, v0, u1, v1
    uint32_t textOffset = 0, textLength = 0;
  };

  RenderList();

  /// Empties the frame; texture names stay interned.
  void clear();
  /// Starts a scene pass; later draws belong to it.
  void beginScene(const FrameParams& params);
  /// Closes the scene pass; draws until the next beginScene() are ignored.
  void endScene() { sceneOpen_ = false; }
  /// Queues `mesh` with `material` at `model` (object to world) in the open scene pass; ignored
  /// without one.
  void draw(MeshId mesh, const Material& material, const glm::mat4& model);
  /// A rectangle in reference units; `uv` is the part of the texture shown (u0, v0, u1, v1).
  void drawRect(float x, float y, float width, float height, const glm::vec4& color, TextureId texture = {},
                const glm::vec4& uv = {0.0f, 0.0f, 1.0f, 1.0f});
  /// Text with its anchor at x (as `align` says) and the top of its first line at y.
  void drawText(std::string_view text, float x, float y, float pixelSize, const glm::vec4& color,
                TextAlign align = TextAlign::Left, FontStyle style = FontStyle::Regular);
  /// A colour over the whole frame, above the 2D layer (fades); several blend in order.
  void drawOverlay(const glm::vec4& color);

  const std::vector<Scene>& scenes() const { return scenes_; }
  const std::vector<Draw>& draws() const { return draws_; }
  const std::vector<UiItem>& ui() const { return ui_; }
  const std::vector<glm::vec4>& overlays() const { return overlays_; }
  std::string_view text(const UiItem& item) const {
    return {text_.data() + item.textOffset, item.textLength};
  }
  /// Texture names used by draws; entry 0 is the empty name.
  const std::vector<std::string>& textureNames() const { return names_; }

 private:
  uint16_t intern(const std::string& name);

  std::vector<Scene> scenes_;
  std::vector<Draw> draws_;
  std::vector<UiItem> ui_;
  std::vector<glm::vec4> overlays_;
  std::string text_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint16_t> nameIndex_;
  uint16_t lastName_ = 0;
  bool sceneOpen_ = false;
};

}  // namespace tc
