/*
 * Turns polled SDL events into per-frame key, mouse and pad state, and derives driving controls,
 * menu steps and the back signal from it. handleSdlEvent translates codes through sdlmap and
 * passes key, button and controller events on to key(), mouseButton(), padButton() or Gamepads,
 * which turn them into held state and edges. The query methods combine keys, bindings and pads
 * when asked and store nothing. beginFrame() has to run before a frame's events, because it wipes
 * the edges they leave.
 */
#include "platform/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/input/SdlInputMap.h"

namespace tc {

namespace {

// Infinities become 0 like NaN, not the nearer limit; std::clamp alone would let NaN through into
// the controls.
float clampUnit(float v) {
  return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

}  // namespace

// Held bits, the pointer position, text entry and the override are left alone, since they describe
// lasting state rather than this frame's events.
void Input::beginFrame() {
  keysPressed_.reset();
  keysReleased_.reset();
  mousePressed_.reset();
  mouseReleased_.reset();
  nav_.reset();
  mouseDx_ = 0;
  mouseDy_ = 0;
  back_ = false;
  firstKey_ = Key::Unknown;
  firstPad_ = PadButton::Count;
  backNotPadB_ = false;
  pads_.beginFrame();
}

std::string Input::keyLabel(Key k) {
  // Only a video driver knows the layout; without one SDL's table is a US keyboard's anyway.
  // Letters and digits are what layouts move about; the other keys keep the game's short names.
  const bool movable = (k >= Key::A && k <= Key::Z) || (k >= Key::Num0 && k <= Key::Num9);
  if (movable && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    const SDL_Keycode code = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sdlmap::scancode(k)));
    const char* name = code == SDLK_UNKNOWN ? "" : SDL_GetKeyName(code);
    // SDL may reuse the name's buffer on a later call, so the text is copied into the result here.
    // A key code without a name gives an empty string and falls through to keyName.
    if (name && *name) return name;
  }
  return std::string(keyName(k));
}

void Input::handleSdlEvent(const void* sdlEvent) {
  if (sdlEvent == nullptr) return;
  const auto& e = *static_cast<const SDL_Event*>(sdlEvent);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // By place; an event that carries no place (pushed, not typed) by its key's US label.
      key(e.key.keysym.scancode != SDL_SCANCODE_UNKNOWN ? sdlmap::key(e.key.keysym.scancode)
                                                        : sdlmap::keyFromKeycode(e.key.keysym.sym),
          e.type == SDL_KEYDOWN, e.key.repeat != 0);
      break;
    case SDL_MOUSEMOTION:
      mouseX_ = e.motion.x;
      mouseY_ = e.motion.y;
      // Summed because one frame can bring several motion events: xrel 3 and then 4 makes a delta
      // of 7, while the position keeps just the latest.
      mouseDx_ += e.motion.xrel;
      mouseDy_ += e.motion.yrel;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouseX_ = e.button.x;
      mouseY_ = e.button.y;
      mouseButton(sdlmap::mouseButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // SDL gives `which` two meanings: a device index when a controller is added, an instance id
      // in the other controller events.
      pads_.deviceAdded(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      pads_.deviceRemoved(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      padButton(e.cbutton.which, sdlmap::padButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      pads_.axis(e.caxis.which, sdlmap::padAxis(e.caxis.axis), e.caxis.value);
      break;
    default:
      break;
  }
}

// A first Up press sets held, pressed and the navigation step; its repeats set the step again but
// not pressed. A repeat for a key not yet held marks it held, so its later release still counts.
void Input::key(Key k, bool down, bool repeat) {
  if (k == Key::Unknown) return;
  const auto i = static_cast<std::size_t>(k);
  if (down) {
    const bool fresh = !keysHeld_[i];
    // A repeat for a key we never saw go down (held before the window had focus) is no press.
    if (fresh && !repeat) {
      keysPressed_[i] = true;
      if (firstKey_ == Key::Unknown) firstKey_ = k;
    }
    keysHeld_[i] = true;
    if (!fresh && !repeat) return;  // a second SDL key mapped to the same key
    if (textEntry_) return;         // the keys type text: none moves the focus or presses a control
    if (k == Key::Up || k == Key::W) nav_[NavUp] = true;
    if (k == Key::Down || k == Key::S) nav_[NavDown] = true;
    if (k == Key::Left || k == Key::A) nav_[NavLeft] = true;
    if (k == Key::Right || k == Key::D) nav_[NavRight] = true;
    if (k == Key::Enter && !repeat) nav_[NavConfirm] = true;
    return;
  }
  // With both Enter keys down, the first one let go ends the hold and the second release stops
  // here without another edge.
  if (!keysHeld_[i]) return;
  keysHeld_[i] = false;
  keysReleased_[i] = true;
  if (k == Key::Escape) {
    back_ = true;
    backNotPadB_ = true;
  }
}

// The event goes to pads_ first, because the edges tested afterwards are read back from there.
// Back fires on release, as it does for Escape.
void Input::padButton(std::int32_t id, PadButton b, bool down) {
  if (b == PadButton::Count) return;
  pads_.button(id, b, down);
  if (down && firstPad_ == PadButton::Count && pads_.pressed(b)) firstPad_ = b;
  if (!down && (b == PadButton::B || b == PadButton::Back) && pads_.released(b)) {
    back_ = true;
    if (b == PadButton::Back) backNotPadB_ = true;
  }
}

// Buttons sdlmap does not know arrive as -1 and are dropped. A second down or up in a row makes no
// new edge.
void Input::mouseButton(int button, bool down) {
  if (button < 0 || button >= kMouseButtonCount) return;
  const auto i = static_cast<std::size_t>(button);
  if (down && !mouseHeld_[i]) {
    mouseHeld_[i] = true;
    mousePressed_[i] = true;
  } else if (!down && mouseHeld_[i]) {
    mouseHeld_[i] = false;
    mouseReleased_[i] = true;
  }
}

// Binding A to the brake, for example, stops it from steering left as well.
bool Input::alternateHeld(Key k) const {
  for (Key bound : bindings_.keys)
    if (bound == k) return false;
  return keyHeld(k);
}

// Pad buttons bound to steering count here too. Left and right together cancel to 0.
float Input::keyboardHorizontal() const {
  const bool left = keyHeld(bindings_.key(Action::SteerLeft)) || alternateHeld(Key::A) ||
                    pads_.held(bindings_.pad(Action::SteerLeft));
  const bool right = keyHeld(bindings_.key(Action::SteerRight)) || alternateHeld(Key::D) ||
                     pads_.held(bindings_.pad(Action::SteerRight));
  return static_cast<float>(right) - static_cast<float>(left);
}

float Input::keyboardVertical() const {
  const bool up = keyHeld(bindings_.key(Action::Throttle)) || alternateHeld(Key::W);
  const bool down = keyHeld(bindings_.key(Action::Brake)) || alternateHeld(Key::S);
  return static_cast<float>(up) - static_cast<float>(down);
}

bool Input::actionHeld(Action a) const {
  return a < Action::Count && (keyHeld(bindings_.key(a)) || pads_.held(bindings_.pad(a)));
}

bool Input::actionPressed(Action a) const {
  return a < Action::Count && (keyPressed(bindings_.key(a)) || pads_.pressed(bindings_.pad(a)));
}

// Gamepads keeps its own copy of the dead zone, so it has to be passed on with each change of
// bindings.
void Input::setBindings(const ControlBindings& b) {
  bindings_ = b;
  pads_.setStickDeadZone(b.deadZone);
}

// Digital input replaces the stick instead of adding to it. Opposed keys give 0, and then the
// stick decides.
float Input::horizontal() const {
  if (override_) return overrideSteer_;
  const float keys = keyboardHorizontal();
  return keys != 0.0f ? keys : pads_.axis(PadAxis::LeftX);
}

float Input::vertical() const {
  if (override_) return overrideThrottle_;
  const float keys = keyboardVertical();
  return keys != 0.0f ? keys : pads_.axis(PadAxis::LeftY);
}

float Input::axis(std::string_view name) const {
  if (name == "Mouse X") return static_cast<float>(mouseDx_) * kMouseAxisScale;
  // SDL's y grows downwards, hence the sign: 30 pixels up is a delta of -30 and reads 3.0.
  if (name == "Mouse Y") return -static_cast<float>(mouseDy_) * kMouseAxisScale;
  if (name == "Horizontal") return horizontal();
  if (name == "Vertical") return vertical();
  return 0.0f;
}

// A key or button means full throttle, the trigger its own share, and the larger wins: a trigger
// at 0.4 with the key down gives 1.
float Input::throttle() const {
  if (override_) return std::max(overrideThrottle_, 0.0f);
  const bool key = keyHeld(bindings_.key(Action::Throttle)) || alternateHeld(Key::W);
  const bool button = pads_.held(bindings_.pad(Action::Throttle));
  return std::max({key || button ? 1.0f : 0.0f, pads_.axis(PadAxis::RightTrigger)});
}

float Input::brake() const {
  // An override of -0.6 brakes at 0.6 and leaves the throttle at 0; a positive one does the
  // reverse.
  if (override_) return std::max(-overrideThrottle_, 0.0f);
  const bool key = keyHeld(bindings_.key(Action::Brake)) || alternateHeld(Key::S);
  const bool button = pads_.held(bindings_.pad(Action::Brake));
  return std::max({key || button ? 1.0f : 0.0f, pads_.axis(PadAxis::LeftTrigger)});
}

float Input::steer() const {
  return horizontal();
}

// nav_ holds the keyboard's steps alone; the D-pad and stick are asked directly, so text entry
// does not silence them.
bool Input::navUp() const {
  return nav_[NavUp] || pads_.pressed(PadButton::DPadUp) || pads_.flickedUp();
}
bool Input::navDown() const {
  return nav_[NavDown] || pads_.pressed(PadButton::DPadDown) || pads_.flickedDown();
}
bool Input::navLeft() const {
  return nav_[NavLeft] || pads_.pressed(PadButton::DPadLeft) || pads_.flickedLeft();
}
bool Input::navRight() const {
  return nav_[NavRight] || pads_.pressed(PadButton::DPadRight) || pads_.flickedRight();
}
bool Input::navConfirm() const {
  return nav_[NavConfirm] || pads_.pressed(PadButton::A);
}

void Input::setOverride(float throttle, float steer) {
  override_ = true;
  overrideThrottle_ = clampUnit(throttle);
  overrideSteer_ = clampUnit(steer);
}

// Must follow the frame's beginFrame(), which would erase it. No press or held state is made, just
// the release.
void Input::injectBackKey() {
  keysReleased_[static_cast<std::size_t>(Key::Escape)] = true;
  back_ = true;
  backNotPadB_ = true;
}

void Input::consumeBack() {
  back_ = false;
  backNotPadB_ = false;
  // Clears the key edge too, so code that checks Escape through keyReleased does not act on a back
  // already taken.
  keysReleased_[static_cast<std::size_t>(Key::Escape)] = false;
}

}  // namespace tc
