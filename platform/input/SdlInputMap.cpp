/*
 * Translates SDL's key, pad and mouse codes into the game's enums, and a Key back into its
 * scancode. Runs of letters, digits and F-keys are mapped by arithmetic, the remaining keys by a
 * table or a switch. The functions keep no state, and a code without a counterpart gives a fixed
 * "none" value instead of an error. Input feeds events through them and uses the way back,
 * scancode(), to look up what a layout prints on a key.
 */
#include "platform/input/SdlInputMap.h"

#include <SDL.h>

namespace tc::sdlmap {

namespace {

// Works only while both enums list the run in the same order without gaps: SDL_SCANCODE_A plus 22
// lands on Key::A plus 22, which is Key::W. Inserting a Key inside a run would shift all keys
// after it.
Key offset(Key first, std::int32_t by) {
  return static_cast<Key>(static_cast<int>(first) + by);
}

}  // namespace

namespace {
/// The keys that are not letters, digits or F-keys, by their place on the keyboard.
struct NamedKey {
  SDL_Scancode scancode;
  Key key;
};
// Read in both directions, by key() and by scancode(), so a Key should have one row here. Second
// keys for the same Key belong in the switch in key().
constexpr NamedKey kNamedKeys[] = {
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_LSHIFT, Key::LeftShift},
    {SDL_SCANCODE_RSHIFT, Key::RightShift},
    {SDL_SCANCODE_LCTRL, Key::LeftCtrl},
    {SDL_SCANCODE_RCTRL, Key::RightCtrl},
    {SDL_SCANCODE_LALT, Key::LeftAlt},
    {SDL_SCANCODE_RALT, Key::RightAlt},
};
}  // namespace

Key key(std::int32_t scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return offset(Key::A, scancode - SDL_SCANCODE_A);
  // SDL's digit row runs 1..9, then 0.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return offset(Key::Num1, scancode - SDL_SCANCODE_1);
  // Key puts Num0 before Num1 while SDL puts 0 after 9, so zero cannot share the range above.
  if (scancode == SDL_SCANCODE_0) return Key::Num0;
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return offset(Key::F1, scancode - SDL_SCANCODE_F1);
  // Extra keys that act like one in the table. They stay out of it so that scancode(Key::Enter)
  // gives the main Enter key.
  switch (scancode) {
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Enter;
    case SDL_SCANCODE_AC_BACK:
      return Key::Escape;
    default:
      break;
  }
  for (const NamedKey& n : kNamedKeys)
    if (n.scancode == scancode) return n.key;
  return Key::Unknown;
}

// Letter key codes are the lower-case characters, so an upper-case character code gives
// Key::Unknown. Digits need one range here, because key codes run from 0 to 9 in character order.
Key keyFromKeycode(std::int32_t keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return offset(Key::A, keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return offset(Key::Num0, keycode - SDLK_0);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return offset(Key::F1, keycode - SDLK_F1);
  switch (keycode) {
    // Named keys are listed one by one, since their key codes form no run that matches the order
    // of Key.
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftCtrl;
    case SDLK_RCTRL:
      return Key::RightCtrl;
    case SDLK_LALT:
      return Key::LeftAlt;
    case SDLK_RALT:
      return Key::RightAlt;
    default:
      return Key::Unknown;
  }
}

// Inverse of key() for each Key's main place: Key::Num3 is two past Num1 and so gives
// SDL_SCANCODE_3. The keypad's Enter and the back key are not given back.
std::int32_t scancode(Key k) {
  const int i = static_cast<int>(k);
  if (k >= Key::A && k <= Key::Z) return SDL_SCANCODE_A + (i - static_cast<int>(Key::A));
  if (k == Key::Num0) return SDL_SCANCODE_0;
  if (k >= Key::Num1 && k <= Key::Num9) return SDL_SCANCODE_1 + (i - static_cast<int>(Key::Num1));
  if (k >= Key::F1 && k <= Key::F12) return SDL_SCANCODE_F1 + (i - static_cast<int>(Key::F1));
  for (const NamedKey& n : kNamedKeys)
    if (n.key == k) return n.scancode;
  return SDL_SCANCODE_UNKNOWN;
}

// Spelled out case by case, so the order of PadButton need not follow SDL's. Count stands for "no
// such button", and Input::padButton drops it.
PadButton padButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return PadButton::Guide;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::DPadRight;
    default:
      return PadButton::Count;
  }
}

// As with the buttons, the two enums may be ordered differently; an axis SDL adds later falls to
// Count.
PadAxis padAxis(int axis) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return PadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return PadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return PadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return PadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return PadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return PadAxis::RightTrigger;
    default:
      return PadAxis::Count;
  }
}

// SDL numbers the middle button before the right one, so 2 stays 2 but 3 becomes 1. The -1 fails
// the range check in Input::mouseButton.
int mouseButton(int button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace tc::sdlmap
