/*
 * Paints the nodes of a finished layout in their stored order, so later nodes cover earlier ones.
 * Within a node the background comes first, then the focus ring, the slider and the text. Colours
 * and rectangles are worked out here, while textures come from ViewTextures and text sizes from
 * the renderer. Wrapping reuses two string buffers from call to call.
 */
#include "platform/view/UiPainter.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"
#include "platform/view/ViewTextures.h"

namespace tc {

namespace {

TextAlign alignOf(const std::string& a) {
  if (a == "left") return TextAlign::Left;
  if (a == "right") return TextAlign::Right;
  return TextAlign::Center;
}

// A negative index means the node belongs to no button, and its text then keeps its full colour.
bool interactableAt(const UiLayout& layout, int node) {
  const int b = layout.buttonNodeOf(node);
  return b < 0 || layout.nodes()[static_cast<size_t>(b)].button->interactable;
}

}  // namespace

// The states exclude each other in this order: disabled beats pressed, and pressed beats hovered.
glm::vec4 UiPainter::buttonTint(const glm::vec4& base, bool interactable, bool hovered, bool pressed) {
  glm::vec3 c(base);
  float a = base.a;
  if (!interactable) {
    // Pulls the colour towards grey: white 1.0 becomes 0.4 + 0.27 = 0.67, and black 0.27.
    c = glm::mix(c, glm::vec3(0.45f), 0.6f);
    a *= 0.6f;
  } else if (pressed) {
    c *= 0.7f;
  } else if (hovered) {
    // The added 0.06 lets even a black button light up; 0.2 becomes 0.31, while 0.8 would reach
    // 1.06 and is cut to 1.
    c = glm::min(c * 1.25f + 0.06f, glm::vec3(1.0f));
  }
  return {c, a};
}

void UiPainter::draw(const UiLayout& layout, const UiLooks& looks) {
  const auto& nodes = layout.nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const UiNode& n = nodes[i];
    const bool isButton = n.button && n.button->enabled();
    const bool hovered = isButton && looks.hovered == n.button;
    const bool pressed = isButton && looks.pressed == n.button;
    const bool imageOn = n.image && n.image->enabled();
    if (imageOn || isButton) {
      glm::vec4 color = imageOn ? n.image->color : kDefaultButton;
      if (isButton) color = buttonTint(color, n.button->interactable, hovered, pressed);
      TextureId tex;
      if (imageOn)
        tex = n.image->picture ? textures_.picture(n.image->picture) : textures_.named(n.image->texture);
      // An image's rectangle can differ from its node's, as full-screen images cover the whole
      // screen.
      const glm::vec4 r = imageOn ? layout.imageRect(n) : n.rect;
      if (color.a > 0.0f && r.z > 0.0f && r.w > 0.0f) renderer_.drawRect(r.x, r.y, r.z, r.w, color, tex);
    }
    if (isButton && looks.focused == n.button) ring(n.rect);
    if (n.slider && n.slider->enabled()) {
      const Slider& s = *n.slider;
      const glm::vec4& r = n.rect;
      if (!imageOn) renderer_.drawRect(r.x, r.y, r.z, r.w, kSliderTrack);
      const float span = s.maxValue - s.minValue;
      // An empty or reversed range counts as 0, which also avoids dividing by zero. With a range
      // of 0 to 10, a value of 2.5 gives 0.25.
      const float share = span > 0.0f ? std::clamp((s.value - s.minValue) / span, 0.0f, 1.0f) : 0.0f;
      // At most 2 units, less on thin tracks so the fill keeps half the height: a 200x20 track at
      // half value gets a fill 98 wide, and a track 4 high has an inset of 1.
      const float inset = std::min(2.0f, std::min(r.z, r.w) * 0.25f);
      const float w = (r.z - 2 * inset) * share;
      if (w > 0.0f) renderer_.drawRect(r.x + inset, r.y + inset, w, r.w - 2 * inset, s.fillColor);
    }
    if (n.text && n.text->enabled() && !n.text->text.empty()) drawText(layout, i);
  }
}

void UiPainter::drawText(const UiLayout& layout, size_t node) {
  const UiNode& n = layout.nodes()[node];
  const Text& t = *n.text;
  const float size = static_cast<float>(t.fontSize) * n.scale.y;
  if (size <= 0.5f) return;
  glm::vec4 color = t.color;
  if (!interactableAt(layout, static_cast<int>(node))) color.a *= 0.5f;
  if (color.a <= 0.0f) return;
  const FontStyle style = t.bold ? FontStyle::Bold : FontStyle::Regular;
  const std::string& s = wrap(t.text, size, style, n.rect.z);
  const glm::vec2 box = renderer_.measureText(s, size, style);
  const TextAlign align = alignOf(t.align);
  const glm::vec4& r = n.rect;
  // x is the anchor that the alignment refers to, not always the left edge: for a rectangle at
  // 100, 200 wide, it is 100, 300 or 200 for left, right and centre.
  const float x = align == TextAlign::Left ? r.x : align == TextAlign::Right ? r.x + r.z : r.x + r.z * 0.5f;
  const float y = r.y + (r.w - box.y) * 0.5f;
  renderer_.drawText(s, x, y, size, color, align, style);
}

// Four strips just outside the rectangle; the top and bottom ones include the corners, so the side
// strips need only the rectangle's own height.
void UiPainter::ring(const glm::vec4& r) {
  constexpr float k = 3.0f;
  renderer_.drawRect(r.x - k, r.y - k, r.z + 2 * k, k, kFocusRing);
  renderer_.drawRect(r.x - k, r.y + r.w, r.z + 2 * k, k, kFocusRing);
  renderer_.drawRect(r.x - k, r.y, k, r.w, kFocusRing);
  renderer_.drawRect(r.x + r.z, r.y, k, r.w, kFocusRing);
}

// The result refers to wrapped_ and is good only until the next call; `text` must not be that
// buffer itself. A width of zero or less turns wrapping off.
const std::string& UiPainter::wrap(const std::string& text, float size, FontStyle style, float width) {
  wrapped_ = text;
  if (width <= 0.0f || renderer_.measureText(text, size, style).x <= width) return wrapped_;
  wrapped_.clear();
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    // One source line, broken at spaces.
    line_.clear();
    size_t w = pos;
    while (w < end) {
      size_t next = text.find(' ', w);
      if (next == std::string::npos || next > end) next = end;
      const std::string_view word(text.data() + w, next - w);
      const size_t keep = line_.size();
      if (!line_.empty()) line_ += ' ';
      line_.append(word);
      // If five letters fit, "aa bb cc" grows to "aa bb", finds "cc" too much, is cut back to its
      // earlier length and starts a new line with "cc". A first word that is too wide stays whole,
      // since keep is 0.
      if (keep > 0 && renderer_.measureText(line_, size, style).x > width) {
        line_.resize(keep);
        wrapped_ += line_;
        wrapped_ += '\n';
        line_.assign(word);
      }
      w = next + 1;
    }
    wrapped_ += line_;
    if (end >= text.size()) break;
    wrapped_ += '\n';
    pos = end + 1;
  }
  return wrapped_;
}

}  // namespace tc
