#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/ui/UiLooks.h"

namespace tc {

class Input;
class Button;
class UiLayout;

/// The player's pointer, keyboard and gamepad on the UI; every way of pressing ends in
/// Button::press(), so a button does the same whichever way it is pressed.
///
/// - Pointer: the topmost button under the pointer is hovered; pressing the primary button on an
///   interactable button and releasing it over the same button presses it (both in one frame
///   counts) and gives it the focus unless its canvas has autoFocus off. Panels drawn over a
///   button shield it (see UiLayout::buttonAt).
/// - Focus: the topmost canvas that has reachable, interactable buttons holds the focus. When
///   the focused button is gone or covered (a screen or panel came up), its `autoFocus` button,
///   else its first, takes the focus at once, so it shows from the first frame; a canvas with
///   autoFocus off (the riding display) gets one only from a D-pad step: the keys and the rest of
///   the pad ride there, and Enter has just closed what was over it (the story).
///   Navigation steps (arrows, WASD, D-pad, stick flick) move to the nearest such button in that
///   direction; confirm (Enter, pad A) presses the focused one. A left or right step presses the
///   button on top whose `arrowKey` names it instead (a carousel). Keys, stick flicks and pad A
///   move or press an existing focus but never bring one up.
/// Holds buttons between frames as references (a destroyed button reads null) and uses them only
/// while they are laid out.
class UiInput {
 public:
  /// Once a frame, with the layout of the scenes as they are now and the pointer in reference
  /// units. `blocked`: something above the UI (a full-screen ad) takes this frame's input.
  void update(const Input& input, const glm::vec2& pointer, const UiLayout& layout, bool blocked = false);
  /// The looks of the last update, checked against `layout` (buttons gone since give nothing).
  UiLooks looks(const UiLayout& layout) const;
  Button* focused() const { return focused_.get(); }
  /// The primary button is held and its press went down on a button (interactable or not) or
  /// while something above the UI took the input: the press is the UI's, not a drag of the view
  /// behind it.
  bool pointerTaken() const { return pointerTaken_; }
  void reset() { *this = UiInput{}; }

 private:
  /// Interactable buttons reachable on the topmost canvas that has any, in drawing order.
  void candidates(const UiLayout& layout);
  Button* step(const UiLayout& layout, const glm::vec2& direction) const;

  Ref<Button> hovered_;
  Ref<Button> down_;
  Ref<Button> focused_;
  bool pointerTaken_ = false;
  std::vector<int> candidates_;  ///< node indices
};

}  // namespace tc
