#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "platform/input/InputCodes.h"

namespace tc {

/// The connected game controllers, merged into one logical pad: a button is held when any pad holds
/// it, an axis reads the pad that pushes it furthest. Fed by Input from SDL's controller events.
class Gamepads {
 public:
  static constexpr int kMaxPads = 4;
  /// Stick travel ignored around the centre, as a share of full travel, unless set otherwise.
  static constexpr float kStickDeadZone = 0.2f;
  static constexpr float kTriggerDeadZone = 0.05f;
  /// A stick pushed past this counts as one navigation step; it must come back under kNavRearm first.
  static constexpr float kNavThreshold = 0.5f;
  static constexpr float kNavRearm = 0.3f;

  Gamepads() = default;
  ~Gamepads();  // closes the controllers it opened
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  void beginFrame();
  /// Stick dead zone from the next axis report on, clamped to 0..0.9.
  void setStickDeadZone(float zone);
  float stickDeadZone() const { return stickDeadZone_; }

  /// `deviceIndex` as in SDL's device-added event. Opens it if SDL knows it as a game controller.
  void deviceAdded(int deviceIndex);
  /// `instanceId` as in SDL's device-removed event. Its buttons stop being held without release edges.
  void deviceRemoved(std::int32_t instanceId);
  /// Events from a controller this object did not open (or a synthetic one) are taken as they come.
  void button(std::int32_t instanceId, PadButton button, bool down);
  /// `raw` as SDL reports it: sticks -32768..32767 with down positive, triggers 0..32767.
  void axis(std::int32_t instanceId, PadAxis axis, std::int16_t raw);

  int count() const;
  /// Shakes every opened pad that has motors: `low` and `high` 0..1 for the heavy and the light
  /// motor, for `ms` milliseconds. Does nothing without a pad (or one without motors).
  void rumble(float low, float high, int ms);
  /// Rumbles asked for so far, whether or not a pad could play them.
  int rumbles() const { return rumbles_; }
  bool held(PadButton b) const { return any(&Pad::held, b); }
  bool pressed(PadButton b) const { return any(&Pad::pressed, b); }
  bool released(PadButton b) const { return any(&Pad::released, b); }
  /// Dead-zoned value: sticks -1..1 with up and right positive, triggers 0..1.
  float axis(PadAxis axis) const;

  /// Navigation steps made with the left stick this frame.
  bool flickedUp() const { return flicks_[0]; }
  bool flickedDown() const { return flicks_[1]; }
  bool flickedLeft() const { return flicks_[2]; }
  bool flickedRight() const { return flicks_[3]; }

 private:
  static constexpr auto kButtons = static_cast<std::size_t>(PadButton::Count);
  static constexpr auto kAxes = static_cast<std::size_t>(PadAxis::Count);
  struct Pad {
    bool used = false;
    std::int32_t id = -1;
    void* controller = nullptr;  // SDL_GameController*, when this object opened it
    std::bitset<kButtons> held, pressed, released;
    std::array<float, kAxes> axes{};
    std::array<int, 2> navZone{};  // left stick x, y: -1, 0 or 1
  };

  bool any(std::bitset<kButtons> Pad::*set, PadButton b) const;
  Pad* slot(std::int32_t instanceId, bool create);
  void stickNav(Pad& pad, int which, float value);

  std::array<Pad, kMaxPads> pads_{};
  std::bitset<4> flicks_;
  float stickDeadZone_ = kStickDeadZone;
  int rumbles_ = 0;
};

}  // namespace tc
