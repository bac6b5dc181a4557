/*
 * Turns controller events into held buttons, one-frame edges, filtered axes and menu flicks,
 * stored in a limited set of slots keyed by SDL instance id. beginFrame clears the edges and
 * flicks, so it has to run before the frame's events are fed in. Queries merge the used slots, so
 * the pads act together as one.
 */
#include "platform/input/Gamepads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace tc {

namespace {

// Rescales the travel left outside the zone so output starts from 0 at its edge instead of
// jumping: with zone 0.2, an input of -0.6 gives -0.5. The zone must stay below 1.
float deadZoned(float v, float zone) {
  const float magnitude = std::abs(v);
  if (magnitude <= zone) return 0.0f;
  return std::copysign(std::min(1.0f, (magnitude - zone) / (1.0f - zone)), v);
}

}  // namespace

Gamepads::~Gamepads() {
  for (Pad& pad : pads_) {
    if (pad.controller != nullptr) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
  }
}

void Gamepads::beginFrame() {
  for (Pad& pad : pads_) {
    pad.pressed.reset();
    pad.released.reset();
  }
  flicks_.reset();
}

// Looks for the id in every slot before taking a free one, so a pad never occupies two.
Gamepads::Pad* Gamepads::slot(std::int32_t instanceId, bool create) {
  for (Pad& pad : pads_) {
    if (pad.used && pad.id == instanceId) return &pad;
  }
  if (!create) return nullptr;
  for (Pad& pad : pads_) {
    if (!pad.used) {
      pad = Pad{};
      pad.used = true;
      pad.id = instanceId;
      return &pad;
    }
  }
  return nullptr;  // more pads than we track: the extra one is ignored
}

void Gamepads::deviceAdded(int deviceIndex) {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 || !SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // The slot may exist without a controller, because button and axis create one for an id they
  // have not met; the opened controller is then attached to it.
  Pad* existing = slot(id, false);
  if (existing != nullptr && existing->controller != nullptr) return;  // SDL repeats adds at start-up
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) return;
  Pad* pad = slot(id, true);
  if (pad == nullptr) {
    // With no slot to own it, the handle must be closed here, as the destructor only closes those
    // in slots.
    SDL_GameControllerClose(controller);
    return;
  }
  pad->controller = controller;
}

void Gamepads::deviceRemoved(std::int32_t instanceId) {
  Pad* pad = slot(instanceId, false);
  if (pad == nullptr) return;
  if (pad->controller != nullptr) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad->controller));
  *pad = Pad{};
}

void Gamepads::button(std::int32_t instanceId, PadButton button, bool down) {
  const auto b = static_cast<std::size_t>(button);
  Pad* pad = slot(instanceId, true);
  if (pad == nullptr || b >= kButtons) return;
  // Edges come only from a change of state, so repeated events add nothing. A press and release
  // within one frame leave both edges set and the button not held.
  if (down && !pad->held[b]) {
    pad->held[b] = true;
    pad->pressed[b] = true;
  } else if (!down && pad->held[b]) {
    pad->held[b] = false;
    pad->released[b] = true;
  }
}

void Gamepads::setStickDeadZone(float zone) {
  // The upper limit keeps the divisor in deadZoned above zero. Stored axis values keep the old
  // zone until their next event.
  stickDeadZone_ = std::isfinite(zone) ? std::clamp(zone, 0.0f, 0.9f) : kStickDeadZone;
}

void Gamepads::axis(std::int32_t instanceId, PadAxis axis, std::int16_t raw) {
  const auto a = static_cast<std::size_t>(axis);
  Pad* pad = slot(instanceId, true);
  if (pad == nullptr || a >= kAxes) return;
  // The raw range is lopsided: -32768 would come out slightly below -1 without the clamp.
  const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  float value = 0.0f;
  switch (axis) {
    case PadAxis::LeftTrigger:
    case PadAxis::RightTrigger:
      value = deadZoned(std::max(v, 0.0f), kTriggerDeadZone);
      break;
    case PadAxis::LeftY:
    case PadAxis::RightY:
      value = -deadZoned(v, stickDeadZone_);  // SDL reports down as positive
      break;
    default:
      value = deadZoned(v, stickDeadZone_);
      break;
  }
  pad->axes[a] = value;
  if (axis == PadAxis::LeftX) stickNav(*pad, 0, value);
  if (axis == PadAxis::LeftY) stickNav(*pad, 1, value);
}

// Reports one flick per push. Values between the two thresholds leave the zone unchanged, so a
// stick trembling near kNavThreshold does not repeat; it rearms below kNavRearm. Swinging straight
// to the opposite side counts as a new flick.
void Gamepads::stickNav(Pad& pad, int which, float value) {
  int& zone = pad.navZone[static_cast<std::size_t>(which)];
  if (std::abs(value) < kNavRearm) {
    zone = 0;
    return;
  }
  const int pushed = value >= kNavThreshold ? 1 : value <= -kNavThreshold ? -1 : 0;
  if (pushed == 0 || pushed == zone) return;
  zone = pushed;
  // Flicks are ordered up, down, left, right; Y arrives already negated, so positive means up.
  if (which == 1) flicks_[pushed > 0 ? 0 : 1] = true;
  if (which == 0) flicks_[pushed < 0 ? 2 : 3] = true;
}

void Gamepads::rumble(float low, float high, int ms) {
  // Counts requests, including those with no duration or no pad to play them.
  ++rumbles_;
  if (ms <= 0) return;
  auto motor = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
  for (Pad& pad : pads_)
    if (pad.used && pad.controller != nullptr)
      SDL_GameControllerRumble(static_cast<SDL_GameController*>(pad.controller), motor(low), motor(high),
                               static_cast<Uint32>(ms));
}

int Gamepads::count() const {
  return static_cast<int>(std::count_if(pads_.begin(), pads_.end(), [](const Pad& p) { return p.used; }));
}

// Takes the bitset as a member pointer, so one search serves held, pressed and released alike.
bool Gamepads::any(std::bitset<kButtons> Pad::*set, PadButton b) const {
  const auto i = static_cast<std::size_t>(b);
  if (i >= kButtons) return false;
  return std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.used && (p.*set)[i]; });
}

float Gamepads::axis(PadAxis axis) const {
  const auto a = static_cast<std::size_t>(axis);
  if (a >= kAxes) return 0.0f;
  float best = 0.0f;
  for (const Pad& p : pads_) {
    // The largest deflection wins with its sign kept: 0.3 and -0.7 give -0.7. On a tie the earlier
    // slot stays.
    if (p.used && std::abs(p.axes[a]) > std::abs(best)) best = p.axes[a];
  }
  return best;
}

}  // namespace tc
