#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/input/InputCodes.h"

namespace tc {

/// The riding controls a player can rebind.
enum class Action : std::uint8_t { Throttle, Brake, SteerLeft, SteerRight, ResetToRoad, Pause, Count };

inline constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::Count);

/// Which key and which pad button work each action, and the sticks' dead zone. The left stick and
/// the triggers always steer, open the throttle and brake on top of these.
struct ControlBindings {
  std::array<Key, kActionCount> keys{Key::Up, Key::Down, Key::Left, Key::Right, Key::R, Key::P};
  /// Steering buttons are the shoulders, not the D-pad: the D-pad brings up the menus' focus,
  /// which pad A (the throttle) would then press.
  std::array<PadButton, kActionCount> pads{
      PadButton::A, PadButton::B,    PadButton::LeftShoulder, PadButton::RightShoulder,
      PadButton::Y, PadButton::Start};
  /// Stick travel ignored around the centre, as a share of full travel (0..0.9).
  float deadZone = 0.2f;

  Key key(Action a) const { return keys[static_cast<std::size_t>(a)]; }
  PadButton pad(Action a) const { return pads[static_cast<std::size_t>(a)]; }
  /// The other action whose key (pad button) is also `a`'s, or Action::Count when none is.
  Action keyConflict(Action a) const;
  Action padConflict(Action a) const;

  bool operator==(const ControlBindings&) const = default;
};

/// Names shown to the player: "Throttle", "Up", "F5", "Start"...
std::string_view actionName(Action a);
std::string_view keyName(Key k);
std::string_view padButtonName(PadButton b);

/// Keys that can be bound: any key the game reads except Escape, Enter (the menus' back and
/// confirm keys) and Unknown.
bool bindableKey(Key k);

}  // namespace tc
