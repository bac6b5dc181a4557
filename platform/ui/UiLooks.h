#pragma once

namespace tc {

class Button;

/// What the pointer and the keyboard are doing to the buttons, for their looks.
struct UiLooks {
  const Button* hovered = nullptr;
  const Button* pressed = nullptr;  ///< held down under the pointer
  const Button* focused = nullptr;  ///< keyboard or gamepad focus
};

}  // namespace tc
