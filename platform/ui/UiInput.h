#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/view/UiPainter.h"

namespace tc {

class Input;
class Button;
class UiLayout;

/// The player's pointer, keyboard and gamepad on the UI; every way of pressing ends in
/// Button::press(), so a button does the same whichever way it is pressed.
///
/// - Pointer: the topmost button under the pointer is hovered; pressing the primary button on an
///   interactable button and releasing it over the same button presses it (both in one frame
///   counts). Panels drawn over a button shield it (see UiLayout::buttonAt).
/// - Focus: a navigation step (arrows, WASD, D-pad, stick flick) with nothing focused focuses the
///   first button of the topmost canvas that has reachable, interactable buttons; further steps
///   move to the nearest such button in that direction. Confirm (Enter, pad A) presses the
///   focused button; with nothing focused Enter only focuses the first one. Stick flicks and pad A
///   (which steer and accelerate while riding) move or press an existing focus but never bring
///   one up.
/// Holds button pointers between frames but dereferences them only while they are laid out.
class UiInput {
 public:
  /// Once a frame, with the layout of the scenes as they are now and the pointer in reference
  /// units. `blocked`: something above the UI (a full-screen ad) takes this frame's input.
  void update(const Input& input, const glm::vec2& pointer, const UiLayout& layout, bool blocked = false);
  /// The looks of the last update, checked against `layout` (buttons gone since give nothing).
  UiLooks looks(const UiLayout& layout) const;
  Button* focused() const { return focused_; }
  void reset() { *this = UiInput{}; }

 private:
  /// Interactable buttons reachable on the topmost canvas that has any, in drawing order.
  void candidates(const UiLayout& layout);
  Button* step(const UiLayout& layout, const glm::vec2& direction) const;

  Button* hovered_ = nullptr;
  Button* down_ = nullptr;
  Button* focused_ = nullptr;
  std::vector<int> candidates_;  ///< node indices
};

}  // namespace tc
