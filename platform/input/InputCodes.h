#pragma once

#include <cstdint>

namespace tc {

/// Keyboard keys the game reads, by the character they produce (layout-aware), not by position.
enum class Key : std::uint8_t {
  Unknown,
  Up,
  Down,
  Left,
  Right,
  Enter,   // main and keypad Enter
  Escape,  // also the device's back key
  Space,
  Backspace,
  Tab,
  LeftShift,
  RightShift,
  LeftCtrl,
  RightCtrl,
  LeftAlt,
  RightAlt,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

/// Game-controller buttons, in the common face-button layout (A is the bottom face button).
enum class PadButton : std::uint8_t {
  A,
  B,
  X,
  Y,
  Back,
  Start,
  Guide,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
  Count
};

/// Game-controller analogue inputs. Sticks read -1..1 with up and right positive; triggers 0..1.
enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

/// Mouse buttons: 0 primary (left), 1 secondary (right), 2 middle.
inline constexpr int kMouseButtonCount = 3;

}  // namespace tc
