#pragma once
#include <cstddef>
#include <glm/glm.hpp>
#include <string>

#include "platform/render/RenderTypes.h"
#include "platform/ui/UiLooks.h"

namespace tc {

class Renderer;
class Button;
class UiLayout;
struct UiNode;
class ViewTextures;

/// Draws a laid-out UI into the renderer's 2D layer, node by node in order: an image (plain or
/// textured; full-screen ones cover the screen), a button's background (its image tinted by its
/// state, or a default panel colour without one), a slider's track and fill, a text (font size,
/// colour, bold, horizontal alignment in its rectangle, centred vertically, wrapped at word breaks
/// when wider than its rectangle). The focused button gets a ring.
class UiPainter {
 public:
  /// Background of a button that has no image of its own.
  static constexpr glm::vec4 kDefaultButton{0.16f, 0.18f, 0.24f, 0.95f};
  static constexpr glm::vec4 kSliderTrack{0.0f, 0.0f, 0.0f, 0.5f};
  static constexpr glm::vec4 kFocusRing{1.0f, 0.78f, 0.2f, 1.0f};

  UiPainter(Renderer& renderer, ViewTextures& textures) : renderer_(renderer), textures_(textures) {}

  void draw(const UiLayout& layout, const UiLooks& looks);

  /// The colour a button's background shows in a state.
  static glm::vec4 buttonTint(const glm::vec4& base, bool interactable, bool hovered, bool pressed);

 private:
  void drawText(const UiLayout& layout, size_t node);
  void ring(const glm::vec4& rect);
  /// `text` with line breaks put in at spaces so no line is wider than `width` (when possible).
  const std::string& wrap(const std::string& text, float size, FontStyle style, float width);

  Renderer& renderer_;
  ViewTextures& textures_;
  std::string wrapped_, line_;
};

}  // namespace tc
