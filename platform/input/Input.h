#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input/ControlBindings.h"
#include "platform/input/Gamepads.h"
#include "platform/input/InputCodes.h"

namespace tc {

/// Input state of one frame: keyboard, mouse and game controllers, and the game's controls built on
/// them. Per frame the loop calls `beginFrame()`, then `handleSdlEvent` for every polled event; edges
/// ("pressed", "released", motion) then describe exactly what happened since the previous frame.
/// Main thread only.
class Input {
 public:
  /// Pointer axes: window pixels moved this frame times this factor.
  static constexpr float kMouseAxisScale = 0.1f;

  /// What the player's keyboard layout prints on `k`'s place (keys are bound by place): "Z" for
  /// Key::W on a French layout once a window has read the layout; keyName(k) without one.
  static std::string keyLabel(Key k);

  void beginFrame();
  /// `sdlEvent` points to an SDL_Event (kept as void* so this header stays free of SDL). Events of
  /// other kinds, and nullptr, are ignored. Key repeats are not presses but do repeat UI navigation.
  void handleSdlEvent(const void* sdlEvent);

  bool keyHeld(Key k) const { return test(keysHeld_, k); }
  bool keyPressed(Key k) const { return test(keysPressed_, k); }
  bool keyReleased(Key k) const { return test(keysReleased_, k); }

  /// Pointer position in window pixels, origin top left.
  int mouseX() const { return mouseX_; }
  int mouseY() const { return mouseY_; }
  /// Pointer movement this frame in window pixels (y grows downwards).
  int mouseDeltaX() const { return mouseDx_; }
  int mouseDeltaY() const { return mouseDy_; }
  /// `button`: 0 primary, 1 secondary, 2 middle; other values read false.
  bool mouseHeld(int button) const { return mouseBit(mouseHeld_, button); }
  bool mousePressed(int button) const { return mouseBit(mousePressed_, button); }
  bool mouseReleased(int button) const { return mouseBit(mouseReleased_, button); }
  /// The primary button's press, while held, belongs to the UI (it went down on a button, or an
  /// ad covers the screen): what lies behind the UI must not take it as a drag. Set by the UI
  /// once a frame; kept until set again.
  bool pointerOnUi() const { return pointerOnUi_; }
  void setPointerOnUi(bool onUi) { pointerOnUi_ = onUi; }

  /// "Mouse X" / "Mouse Y": pointer movement of the frame times kMouseAxisScale, right and up positive.
  /// "Horizontal" / "Vertical": -1..1 from arrows/WASD, else the left stick (the override when set).
  /// Unknown names read 0.
  float axis(std::string_view name) const;

  const Gamepads& pads() const { return pads_; }
  /// A short rumble on the pads (see Gamepads::rumble); nothing without one.
  void rumble(float low, float high, int ms) { pads_.rumble(low, high, ms); }

  /// Driving controls, from the bindings (by default the arrows and pad A, B and the D-pad), the
  /// left stick and the triggers, and W/A/S/D while those letters are bound to nothing.
  /// Throttle 0..1; brake 0..1; steer -1..1, right positive. While an override is set they come
  /// from it alone: throttle = max(t, 0), brake = max(-t, 0), steer = s.
  float throttle() const;
  float brake() const;
  float steer() const;

  /// Put the bike back on the road: the reset action's key or pad button (R, pad Y by default)
  /// went down this frame.
  bool resetPressed() const { return actionPressed(Action::ResetToRoad); }
  /// An action's key or pad button is held / went down this frame.
  bool actionHeld(Action a) const;
  bool actionPressed(Action a) const;
  void setBindings(const ControlBindings& b);
  const ControlBindings& bindings() const { return bindings_; }
  /// The first key / pad button that went down this frame (Key::Unknown, PadButton::Count if none):
  /// what a rebinding screen waits for.
  Key firstKeyPressed() const { return firstKey_; }
  PadButton firstPadPressed() const { return firstPad_; }

  /// The back key was released this frame: Escape, pad B or Back, or an injected back key.
  bool backPressed() const { return back_; }
  /// The back key came from something other than the pad's B alone (Escape, Back, injected).
  bool backPressedNotPadB() const { return backNotPadB_; }
  /// Something on top (a full-screen ad, a panel's close control) took this frame's back key:
  /// nothing below sees it.
  void consumeBack();

  /// UI navigation steps this frame: arrows/WASD (with key repeat), D-pad, left-stick flicks.
  bool navUp() const;
  bool navDown() const;
  bool navLeft() const;
  bool navRight() const;
  /// Enter or pad A pressed.
  bool navConfirm() const;
  /// While on, keys type text: they make no navigation steps and no Enter confirm (their presses
  /// are still seen; the back key still counts).
  void setTextEntry(bool on) { textEntry_ = on; }
  bool textEntry() const { return textEntry_; }
  /// The back key (see backPressed), so one press never counts as both "back" and "cancel".
  bool navCancel() const { return back_; }

  /// Scripted controls for scenarios and the bot: `throttle` and `steer` in -1..1 (clamped), held until
  /// changed or cleared.
  void setOverride(float throttle, float steer);
  void clearOverride() { override_ = false; }
  bool overrideActive() const { return override_; }
  /// Reports an Escape release in the current frame, as if the player had pressed the back key.
  void injectBackKey();

 private:
  static constexpr auto kKeys = static_cast<std::size_t>(Key::Count);
  enum Nav : std::uint8_t { NavUp, NavDown, NavLeft, NavRight, NavConfirm, NavCount };

  static bool test(const std::bitset<kKeys>& set, Key k) { return set[static_cast<std::size_t>(k)]; }
  static bool mouseBit(const std::bitset<kMouseButtonCount>& set, int b) {
    return b >= 0 && b < kMouseButtonCount && set[static_cast<std::size_t>(b)];
  }
  void key(Key k, bool down, bool repeat);
  void padButton(std::int32_t id, PadButton b, bool down);
  void mouseButton(int button, bool down);
  /// A letter of the W/A/S/D alternates, unless the player bound it to an action.
  bool alternateHeld(Key k) const;
  float keyboardHorizontal() const;
  float keyboardVertical() const;
  float horizontal() const;
  float vertical() const;

  std::bitset<kKeys> keysHeld_, keysPressed_, keysReleased_;
  std::bitset<kMouseButtonCount> mouseHeld_, mousePressed_, mouseReleased_;
  std::bitset<NavCount> nav_;
  int mouseX_ = 0, mouseY_ = 0, mouseDx_ = 0, mouseDy_ = 0;
  bool back_ = false;
  bool backNotPadB_ = false;
  bool pointerOnUi_ = false;
  bool textEntry_ = false;
  bool override_ = false;
  float overrideThrottle_ = 0.0f, overrideSteer_ = 0.0f;
  Gamepads pads_;
  ControlBindings bindings_;
  Key firstKey_ = Key::Unknown;
  PadButton firstPad_ = PadButton::Count;
};

}  // namespace tc
