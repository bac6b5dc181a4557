#pragma once
#include <glm/glm.hpp>
#include <span>
#include <vector>

namespace tc {

class Scene;
class GameObject;
class Canvas;
class UIImage;
class Text;
class Button;
class Slider;

/// One laid-out object of a UI tree, in reference units (1280 x 720, origin top-left, y down).
struct UiNode {
  GameObject* object = nullptr;
  /// x, y, width, height of the object's rectangle (what its children lay out in).
  glm::vec4 rect{0.0f};
  /// Product of the local scales down to this object (x, y): sizes and fonts follow it.
  glm::vec2 scale{1.0f};
  int parent = -1;  ///< index of the parent node, -1 for a canvas's root
  int canvas = 0;   ///< index into UiLayout::canvases()
  // The object's UI components, null when absent (enabled or not: drawing checks).
  UIImage* image = nullptr;
  Text* text = nullptr;
  Button* button = nullptr;  ///< also null while the object's own image is switched off
  Slider* slider = nullptr;
};

/// Every active Canvas of the given scenes laid out into one list in drawing order: canvases by
/// sortOrder (ties in scene order, then hierarchy order), each canvas's objects in hierarchy
/// order, parents before children. Only objects active in the hierarchy are listed. Objects
/// without a RectLayout take their parent's rectangle; a canvas's root takes the whole screen.
/// A canvas nested in another canvas's tree is part of that tree.
class UiLayout {
 public:
  static constexpr float kWidth = 1280.0f;
  static constexpr float kHeight = 720.0f;

  /// Rebuilds the list; storage is kept between calls.
  void build(std::span<Scene* const> scenes);
  const std::vector<UiNode>& nodes() const { return nodes_; }
  const std::vector<Canvas*>& canvases() const { return canvases_; }

  /// The rectangle a node's image covers: the whole screen for full-screen images.
  glm::vec4 imageRect(const UiNode& n) const;
  /// Index of the node of `object`, -1 when it is not laid out this time.
  int indexOf(const GameObject* object) const;
  /// Index of the nearest node at or above `node` whose object has an enabled Button; -1 if none.
  int buttonNodeOf(int node) const;
  /// The button a pointer at `point` reaches: the topmost node under it that takes the pointer (an
  /// enabled Button, or an enabled, visible, not full-screen image) belongs to that button or a
  /// child of it. Null when nothing or something other than a button is on top there. The button
  /// may be non-interactable.
  Button* buttonAt(const glm::vec2& point) const;
  /// The button is on top at its own centre (not hidden under a panel).
  bool reachable(const Button& button) const;

 private:
  void walk(GameObject& o, int parent, int canvas);

  std::vector<UiNode> nodes_;
  std::vector<Canvas*> canvases_;
  struct Root {
    GameObject* object;
    Canvas* canvas;
    int sortOrder;
    size_t order;
  };
  std::vector<Root> roots_;
};

/// True when `point` lies inside `rect` (x, y, width, height); edges included on the top-left.
inline bool rectContains(const glm::vec4& rect, const glm::vec2& point) {
  return point.x >= rect.x && point.y >= rect.y && point.x < rect.x + rect.z && point.y < rect.y + rect.w;
}

}  // namespace tc
