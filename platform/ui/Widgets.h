#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Image.h"
#include "platform/ui/Binding.h"

namespace tc {

/// The engine's named colours.
struct Colors {
  static constexpr glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
  static constexpr glm::vec4 yellow{1.0f, 0.92f, 0.016f, 1.0f};
  static constexpr glm::vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
  static constexpr glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
  static constexpr glm::vec4 black{0.0f, 0.0f, 0.0f, 1.0f};
  static constexpr glm::vec4 clear{0.0f, 0.0f, 0.0f, 0.0f};
};

/// Root of a user-interface tree, laid out on a 1280x720 reference screen scaled to the window.
class Canvas : public Component {
 public:
  int sortOrder = 0;
  /// Its buttons take the keyboard focus as soon as they are on top (menus, panels). Off for a
  /// riding display, where the arrows steer and the keys must not press its controls.
  bool autoFocus = true;
};

/// Placement of a UI element inside its parent's rectangle, in reference pixels.
/// `anchor` (0..1 of the parent, from the top-left) positions the element's `pivot` plus `offset`.
/// `stretch` makes it fill the parent (minus `offset` as a margin on every side).
class RectLayout : public Component {
 public:
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 offset{0.0f, 0.0f};
  glm::vec2 size{100.0f, 30.0f};
  bool stretch = false;
};

/// A text element. Changing the string is traced.
class Text : public Component {
 public:
  std::string text;
  glm::vec4 color{1.0f};
  int fontSize = 28;
  std::string align = "center";  ///< left, center, right
  bool bold = false;

  void setText(const std::string& s);
  const std::string& getText() const { return text; }
};

/// A coloured or textured rectangle; disabling the component hides it. `picture` holds pixels
/// handed over at run time (a downloaded promotion image).
class UIImage : public Component {
 public:
  glm::vec4 color{1.0f};
  std::string texture;  ///< content texture name, or "" for a plain colour
  std::shared_ptr<const Image> picture;
  bool fullScreen = false;  ///< covers the whole screen whatever its layout (fade overlays)
};

/// A pressable control; pressing runs its bindings in order, while interactable and active.
class Button : public Component {
 public:
  bool interactable = true;
  std::vector<Binding> onClick;
  /// The back key (Escape, pad B or Back) presses this button while it is the topmost such
  /// button on screen and not covered (a panel's close control, a screen's way back).
  bool backKey = false;
  /// With backKey: the pad's B counts too. Off for controls shown while riding, where B brakes.
  bool backKeyPadB = true;
  /// Takes the keyboard focus when its screen or panel comes up (else the first button does).
  bool autoFocus = false;
  /// "left" or "right": that arrow (or D-pad direction) presses this button while it is on top,
  /// instead of moving the focus (a carousel's previous and next).
  std::string arrowKey;

  /// Returns true when the press ran.
  bool press();
  void setInteractable(bool v) { interactable = v; }
  /// Told of every press that ran, before its bindings (recording runs).
  static inline std::function<void(Button&)> pressObserver;
};

/// A horizontal bar whose value lies between minValue and maxValue.
class Slider : public Component {
 public:
  float value = 0;
  float minValue = 0;
  float maxValue = 100;
  glm::vec4 fillColor{0.95f, 0.6f, 0.1f, 1.0f};
  void setValue(float v);
};

}  // namespace tc
