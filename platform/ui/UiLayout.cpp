/*
 * Flattens the canvas trees of the given scenes into one list of nodes with rectangles and
 * accumulated scales, then answers pointer questions from that list. build() collects the
 * outermost canvases, sorts them and walks each depth-first, so a higher index is drawn later and
 * buttonAt() can search from the end for what is on top. Nodes hold raw pointers into the scenes,
 * so build() has to run again once objects have gone, before the queries are used.
 */
#include "platform/ui/UiLayout.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {

/// Images fainter than this let the pointer through.
constexpr float kMinBlockingAlpha = 0.01f;

// A non-interactable button still takes the pointer, so it shields what lies beneath it.
bool takesPointer(const UiNode& n) {
  if (n.button && n.button->enabled()) return true;
  return n.image && n.image->enabled() && !n.image->fullScreen && n.image->color.a > kMinBlockingAlpha;
}

}  // namespace

void UiLayout::build(std::span<Scene* const> scenes) {
  nodes_.clear();
  canvases_.clear();
  roots_.clear();
  size_t order = 0;
  for (Scene* scene : scenes) {
    if (!scene) continue;
    // Outermost canvases only: a canvas inside another's tree is drawn with that tree.
    for (const auto& root : scene->roots()) {
      auto find = [&](auto& self, GameObject& o) -> void {
        if (o.isDestroyed() || !o.activeSelf()) return;
        // The search stops at the first enabled canvas on a branch; below a disabled canvas it
        // goes on, so a nested enabled one becomes a root itself.
        if (auto* c = o.getComponent<Canvas>(); c && c->enabled()) {
          roots_.push_back({&o, c, c->sortOrder, order++});
          return;
        }
        for (const auto& ch : o.children()) self(self, *ch);
      };
      find(find, *root);
    }
  }
  // Stability matters: canvases with equal sortOrder keep the order they were gathered in.
  std::stable_sort(roots_.begin(), roots_.end(),
                   [](const Root& a, const Root& b) { return a.sortOrder < b.sortOrder; });
  for (const Root& r : roots_) {
    canvases_.push_back(r.canvas);
    walk(*r.object, -1, static_cast<int>(canvases_.size()) - 1);
  }
}

void UiLayout::walk(GameObject& o, int parent, int canvas) {
  if (o.isDestroyed() || !o.activeSelf()) return;
  UiNode n;
  n.object = &o;
  n.parent = parent;
  n.canvas = canvas;
  const glm::vec2 local(o.transform().localScale);
  if (parent < 0) {
    // A RectLayout on the root itself is not consulted, and the root's scale affects its
    // descendants but not this rectangle.
    n.rect = {0.0f, 0.0f, kWidth, kHeight};
    n.scale = local;
  } else {
    // Valid only until the push_back below, which may move the nodes; that is also why children
    // are given an index.
    const UiNode& p = nodes_[static_cast<size_t>(parent)];
    n.scale = p.scale * local;
    n.rect = p.rect;
    if (auto* l = o.getComponent<RectLayout>(); l && l->enabled()) {
      const glm::vec2 pos(p.rect.x, p.rect.y), size(p.rect.z, p.rect.w);
      glm::vec2 base, pivotPoint;
      if (l->stretch) {
        const glm::vec2 margin = l->offset * p.scale;
        base = glm::max(size - 2.0f * margin, glm::vec2(0.0f));
        pivotPoint = pos + margin + l->pivot * base;
      } else {
        base = l->size * p.scale;
        pivotPoint = pos + l->anchor * size + l->offset * p.scale;
      }
      // The object's own scale grows it about its pivot: size 100x30 at the centre of 1280x720
      // with scale 2 becomes 200x60 with its corner at (540, 330).
      const glm::vec2 final = glm::max(base * local, glm::vec2(0.0f));
      const glm::vec2 corner = pivotPoint - l->pivot * final;
      n.rect = {corner.x, corner.y, final.x, final.y};
    }
  }
  n.image = o.getComponent<UIImage>();
  n.text = o.getComponent<Text>();
  n.button = o.getComponent<Button>();
  // An object's own image is its button's look: with the image switched off the button is
  // neither drawn nor there for the pointer (a promotion box waiting for its picture).
  if (n.button && n.image && !n.image->enabled()) n.button = nullptr;
  n.slider = o.getComponent<Slider>();
  const int self = static_cast<int>(nodes_.size());
  nodes_.push_back(n);
  for (const auto& ch : o.children()) walk(*ch, self, canvas);
}

glm::vec4 UiLayout::imageRect(const UiNode& n) const {
  if (n.image && n.image->fullScreen) return {0.0f, 0.0f, kWidth, kHeight};
  return n.rect;
}

int UiLayout::indexOf(const GameObject* object) const {
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].object == object) return static_cast<int>(i);
  return -1;
}

int UiLayout::buttonNodeOf(int node) const {
  for (int i = node; i >= 0; i = nodes_[static_cast<size_t>(i)].parent) {
    const UiNode& n = nodes_[static_cast<size_t>(i)];
    if (n.button && n.button->enabled()) return i;
  }
  return -1;
}

Button* UiLayout::buttonAt(const glm::vec2& point) const {
  for (size_t i = nodes_.size(); i-- > 0;) {
    const UiNode& n = nodes_[i];
    if (!takesPointer(n) || !rectContains(n.rect, point)) continue;
    // An image inside a button counts as that button, while one with no button above it blocks the
    // pointer and gives null.
    const int b = buttonNodeOf(static_cast<int>(i));
    return b < 0 ? nullptr : nodes_[static_cast<size_t>(b)].button;
  }
  return nullptr;
}

bool UiLayout::reachable(const Button& button) const {
  const int i = indexOf(&button.gameObject());
  if (i < 0) return false;
  const glm::vec4& r = nodes_[static_cast<size_t>(i)].rect;
  return buttonAt({r.x + r.z * 0.5f, r.y + r.w * 0.5f}) == &button;
}

}  // namespace tc
