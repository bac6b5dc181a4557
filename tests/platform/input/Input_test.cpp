/*
 * Builds SDL events by hand, passes them to an Input and checks what it then reports, so no real
 * device is needed. Events change the held state at once and leave press and release edges, mouse
 * deltas and navigation steps that last until the next beginFrame; held keys, stick positions and
 * the cursor position carry over. The order in each test therefore matters: send events, query,
 * then call beginFrame to drop the edges before the next step. Controls such as throttle and steer
 * are worked out from keys, pads, bindings and the override together.
 */
#include "platform/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/SdlInputMap.h"

namespace tc {
namespace {

// Instance id the pad helpers use unless told otherwise; the test with two pads passes its own ids
// to keep them apart.
constexpr SDL_JoystickID kPad = 7;

// Helpers that each fill in one SDL event and send it. The event is zeroed first, so a field a
// helper doesn't set reaches Input as 0. None of them calls beginFrame: a test decides itself
// where a frame ends.
class InputTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no held key or known pad carries over from
  // one test to another.
  Input input;

  void send(const SDL_Event& e) { input.handleSdlEvent(&e); }
  // Sets only the keycode and leaves the scancode at 0, which is SDL_SCANCODE_UNKNOWN. Input then
  // has to go by the keycode; KeysAreTakenByPlaceNotByLabel fills in both.
  void key(SDL_Keycode sym, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    send(e);
  }
  // Both events fall in the same frame, so the press and the release edge are visible together
  // afterwards.
  void tap(SDL_Keycode sym) {
    key(sym, true);
    key(sym, false);
  }
  // Position and movement are separate fields in SDL and are not checked against each other here.
  // SDL's y grows downwards, so a negative dy is a move up.
  void motion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    send(e);
  }
  // A button event carries the cursor position too, and Input takes it over: a click moves mouseX
  // without any motion event.
  void mouse(Uint8 button, bool down, int x = 10, int y = 20) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    send(e);
  }
  // `value` is SDL's raw range: -32768 to 32767 for sticks, 0 to 32767 for triggers. A pad counts
  // as connected from its first event; no device-added event is sent.
  void padAxis(SDL_GameControllerAxis axis, Sint16 value, SDL_JoystickID id = kPad) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = id;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    send(e);
  }
  void padButton(SDL_GameControllerButton button, bool down, SDL_JoystickID id = kPad) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = id;
    e.cbutton.button = static_cast<Uint8>(button);
    send(e);
  }
  void padRemoved(SDL_JoystickID id = kPad) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = id;
    send(e);
  }
};

TEST_F(InputTest, KeyEdgesLastOneFrame) {
  key(SDLK_SPACE, true);
  EXPECT_TRUE(input.keyHeld(Key::Space));
  EXPECT_TRUE(input.keyPressed(Key::Space));
  // beginFrame drops the press edge but not the held state, since no key-up has come.
  input.beginFrame();
  EXPECT_TRUE(input.keyHeld(Key::Space));
  EXPECT_FALSE(input.keyPressed(Key::Space));
  key(SDLK_SPACE, true, /*repeat=*/true);
  EXPECT_FALSE(input.keyPressed(Key::Space));  // a repeat is no press
  key(SDLK_SPACE, false);
  EXPECT_FALSE(input.keyHeld(Key::Space));
  EXPECT_TRUE(input.keyReleased(Key::Space));
  input.beginFrame();
  EXPECT_FALSE(input.keyReleased(Key::Space));

  tap(SDLK_q);  // down and up within one frame: both edges, not held
  EXPECT_TRUE(input.keyPressed(Key::Q));
  EXPECT_TRUE(input.keyReleased(Key::Q));
  EXPECT_FALSE(input.keyHeld(Key::Q));

  key(SDLK_x, false);  // release of a key never seen going down: no edge
  EXPECT_FALSE(input.keyReleased(Key::X));
}

TEST_F(InputTest, SdlKeysMapToOurKeys) {
  const std::pair<SDL_Keycode, Key> cases[] = {
      {SDLK_a, Key::A},
      {SDLK_z, Key::Z},
      {SDLK_0, Key::Num0},
      {SDLK_9, Key::Num9},
      {SDLK_F1, Key::F1},
      {SDLK_F12, Key::F12},
      {SDLK_RETURN, Key::Enter},
      {SDLK_KP_ENTER, Key::Enter},
      {SDLK_ESCAPE, Key::Escape},
      {SDLK_BACKSPACE, Key::Backspace},
      {SDLK_UP, Key::Up},
      {SDLK_LEFT, Key::Left},
      {SDLK_LSHIFT, Key::LeftShift},
  };
  for (const auto& [sym, expected] : cases) {
    SCOPED_TRACE(SDL_GetKeyName(sym));
    // Clears the edges of the case before, so that the press checked below comes from this case's
    // own event.
    input.beginFrame();
    key(sym, true);
    EXPECT_TRUE(input.keyPressed(expected));
    key(sym, false);
  }
  input.beginFrame();
  key(SDLK_CAPSLOCK, true);  // not a key of ours: ignored
  EXPECT_FALSE(input.keyPressed(Key::Unknown));
  // A null event has to be ignored; the test passes if the call simply returns.
  input.handleSdlEvent(nullptr);
}

// Keys are taken by place: on a French layout the key right of Q sends 'z' from scancode W, and
// that is the throttle's W; the layout's 'w' (scancode Z, bottom row) is not. Every key of ours
// maps back to a scancode that maps to it again.
TEST_F(InputTest, KeysAreTakenByPlaceNotByLabel) {
  const struct {
    SDL_Scancode place;
    SDL_Keycode label;
    Key expected;
  } azerty[] = {{SDL_SCANCODE_W, SDLK_z, Key::W},
                {SDL_SCANCODE_Z, SDLK_w, Key::Z},
                {SDL_SCANCODE_Q, SDLK_a, Key::Q},
                {SDL_SCANCODE_A, SDLK_q, Key::A}};
  for (const auto& c : azerty) {
    SCOPED_TRACE(SDL_GetScancodeName(c.place));
    // A new Input for each row, because W held from the first row would keep the throttle at 1 in
    // the others.
    Input fresh;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = c.place;
    e.key.keysym.sym = c.label;
    fresh.handleSdlEvent(&e);
    EXPECT_TRUE(fresh.keyHeld(c.expected));
    EXPECT_FLOAT_EQ(fresh.throttle(), c.expected == Key::W ? 1.0f : 0.0f);
  }
  // Starts at 1, so the enumerator with value 0 is left out of the round trip.
  for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
    SCOPED_TRACE(keyName(static_cast<Key>(k)));
    EXPECT_EQ(sdlmap::key(sdlmap::scancode(static_cast<Key>(k))), static_cast<Key>(k));
  }
  // Without a video driver the label is the game's own name for the place.
  EXPECT_EQ(Input::keyLabel(Key::W), "W");
  // The label is the game's short name, not SDL's own "Left Shift".
  EXPECT_EQ(Input::keyLabel(Key::LeftShift), "L-Shift");
}

// Deltas add up over the events of a frame, while the position is the last one seen. The axes are
// a tenth of the delta: 4 + 10 = 14 gives 1.4, and -2 - 10 = -12 gives 1.2 because Y is flipped.
TEST_F(InputTest, MouseMotionAccumulatesPerFrameAndScalesIntoAxes) {
  motion(100, 50, 4, -2);
  motion(110, 40, 10, -10);
  EXPECT_EQ(input.mouseX(), 110);
  EXPECT_EQ(input.mouseY(), 40);
  EXPECT_EQ(input.mouseDeltaX(), 14);
  EXPECT_EQ(input.mouseDeltaY(), -12);
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 1.4f);
  EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 1.2f);  // moving up is positive
  input.beginFrame();
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 0.0f);
  EXPECT_EQ(input.mouseX(), 110);  // position stays
  // An unknown axis name reads as 0 instead of failing.
  EXPECT_FLOAT_EQ(input.axis("No Such Axis"), 0.0f);
}

TEST_F(InputTest, MouseButtonsMapToPrimarySecondaryMiddle) {
  // SDL numbers the middle button before the right one; ours puts right at 1 and middle at 2, so
  // subtracting 1 from SDL's number would swap them.
  const std::pair<Uint8, int> cases[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}};
  for (const auto& [sdlButton, ours] : cases) {
    SCOPED_TRACE(ours);
    input.beginFrame();
    mouse(sdlButton, true, 30, 40);
    EXPECT_TRUE(input.mousePressed(ours));
    EXPECT_TRUE(input.mouseHeld(ours));
    EXPECT_EQ(input.mouseX(), 30);
    input.beginFrame();
    EXPECT_FALSE(input.mousePressed(ours));
    EXPECT_TRUE(input.mouseHeld(ours));
    mouse(sdlButton, false);
    EXPECT_TRUE(input.mouseReleased(ours));
    EXPECT_FALSE(input.mouseHeld(ours));
  }
  // The extra side button has no index of ours. Indexes outside 0 to 2 have to answer false, not
  // read past the buttons.
  mouse(SDL_BUTTON_X1, true);
  EXPECT_FALSE(input.mouseHeld(3));
  EXPECT_FALSE(input.mouseHeld(-1));
}

TEST_F(InputTest, KeyboardAxesAndControls) {
  struct Case {
    std::vector<SDL_Keycode> held;
    float horizontal, vertical, throttle, brake;
  };
  // Opposite keys cancel on an axis, but throttle and brake stay separate: W with Down gives
  // vertical 1 - 1 = 0 while both controls read 1. Arrows and letters can be mixed, as A with
  // Right shows.
  const Case cases[] = {
      {{}, 0, 0, 0, 0},
      {{SDLK_LEFT}, -1, 0, 0, 0},
      {{SDLK_d}, 1, 0, 0, 0},
      {{SDLK_a, SDLK_RIGHT}, 0, 0, 0, 0},
      {{SDLK_UP}, 0, 1, 1, 0},
      {{SDLK_w, SDLK_DOWN}, 0, 0, 1, 1},
      {{SDLK_s, SDLK_a}, -1, -1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.held));
    // A new Input for each case, otherwise the keys held by earlier cases would add to this one.
    // The fixture's key() sends to `input`, so the event is built here.
    Input fresh;
    for (SDL_Keycode k : c.held) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = k;
      fresh.handleSdlEvent(&e);
    }
    EXPECT_FLOAT_EQ(fresh.axis("Horizontal"), c.horizontal);
    EXPECT_FLOAT_EQ(fresh.steer(), c.horizontal);
    EXPECT_FLOAT_EQ(fresh.axis("Vertical"), c.vertical);
    EXPECT_FLOAT_EQ(fresh.throttle(), c.throttle);
    EXPECT_FLOAT_EQ(fresh.brake(), c.brake);
  }
}

TEST_F(InputTest, TheResetControlIsRorPadYForOneFrame) {
  input.beginFrame();
  key(SDLK_r, true);
  EXPECT_TRUE(input.resetPressed());
  input.beginFrame();
  EXPECT_FALSE(input.resetPressed()) << "held is not pressed again";
  key(SDLK_r, false);
  input.beginFrame();
  padButton(SDL_CONTROLLER_BUTTON_Y, true);
  EXPECT_TRUE(input.resetPressed());
  input.beginFrame();
  padButton(SDL_CONTROLLER_BUTTON_Y, false);
  // X is a fresh press in the same frame as Y's release; neither may count as a reset under the
  // default bindings.
  padButton(SDL_CONTROLLER_BUTTON_X, true);
  EXPECT_FALSE(input.resetPressed());
}

TEST_F(InputTest, ReboundControlsMoveTheActionsAndFreeTheirOldKeys) {
  // Starts from the default bindings and changes only three entries and the dead zone.
  ControlBindings b;
  b.keys[static_cast<std::size_t>(Action::Throttle)] = Key::T;
  b.keys[static_cast<std::size_t>(Action::Brake)] = Key::W;  // W no longer throttles
  b.pads[static_cast<std::size_t>(Action::ResetToRoad)] = PadButton::X;
  b.deadZone = 0.5f;
  input.setBindings(b);
  key(SDLK_UP, true);
  EXPECT_FLOAT_EQ(input.throttle(), 0.0f) << "the old throttle key does nothing";
  key(SDLK_t, true);
  EXPECT_FLOAT_EQ(input.throttle(), 1.0f);
  // Up does nothing as a control now, yet it is still reported as pressed. T went down in the same
  // frame, and Up is the one returned.
  EXPECT_EQ(input.firstKeyPressed(), Key::Up);
  key(SDLK_w, true);
  EXPECT_FLOAT_EQ(input.brake(), 1.0f);
  EXPECT_TRUE(input.actionHeld(Action::Brake));
  input.beginFrame();
  // Up, T and W are all still held, but only new presses count.
  EXPECT_EQ(input.firstKeyPressed(), Key::Unknown);
  padButton(SDL_CONTROLLER_BUTTON_X, true);
  EXPECT_TRUE(input.actionPressed(Action::ResetToRoad));
  EXPECT_EQ(input.firstPadPressed(), PadButton::X);
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, 13000);  // 0.4 of travel: inside the wider dead zone
  EXPECT_FLOAT_EQ(input.pads().axis(PadAxis::LeftX), 0.0f);
}

TEST_F(InputTest, GamepadStickAndTriggersWithDeadZones) {
  const float zone = Gamepads::kStickDeadZone;
  struct Case {
    Sint16 raw;
    float expected;
  };
  // Travel beyond the dead zone is stretched back to 0..1, so the value starts from 0 at the
  // zone's edge. 3000 is about 0.09 of full travel and reads 0; 16384 is about 0.5 and reads (0.5
  // - zone) / (1 - zone). -32768 reads exactly -1 although it is one step further out than 32767.
  const Case stick[] = {{0, 0},     {3000, 0},    {-3000, 0},
                        {32767, 1}, {-32768, -1}, {16384, (0.5f - zone) / (1 - zone)}};
  for (const Case& c : stick) {
    SCOPED_TRACE(c.raw);
    padAxis(SDL_CONTROLLER_AXIS_LEFTX, c.raw);
    padAxis(SDL_CONTROLLER_AXIS_LEFTY, c.raw);
    EXPECT_NEAR(input.axis("Horizontal"), c.expected, 1e-4);
    EXPECT_NEAR(input.steer(), c.expected, 1e-4);
    EXPECT_NEAR(input.axis("Vertical"), -c.expected, 1e-4);  // SDL's down is our negative
  }
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  key(SDLK_LEFT, true);  // keys win over the stick
  EXPECT_FLOAT_EQ(input.steer(), -1.0f);
  key(SDLK_LEFT, false);
  // The stick sent no new event; its last value was kept and takes over again once the key is up.
  EXPECT_FLOAT_EQ(input.steer(), 1.0f);

  padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384);
  EXPECT_FLOAT_EQ(input.throttle(), 1.0f);
  EXPECT_NEAR(input.brake(), (0.5f - Gamepads::kTriggerDeadZone) / (1 - Gamepads::kTriggerDeadZone), 1e-4);
  padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  EXPECT_FLOAT_EQ(input.throttle(), 0.0f);
  // With the trigger back at 0, the A button alone gives full throttle.
  padButton(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_FLOAT_EQ(input.throttle(), 1.0f);
  // The left trigger is still half pulled, so the button's 1.0 has to win over the trigger's
  // smaller value.
  padButton(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_FLOAT_EQ(input.brake(), 1.0f);
}

TEST_F(InputTest, TwoPadsMergeAndARemovedPadLetsGoWithoutEdges) {
  // Pad 1 is at full right and pad 2 about a quarter left. Steering takes the larger deflection
  // and does not add them up, which would give less than 1.
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767, 1);
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, -8000, 2);
  padButton(SDL_CONTROLLER_BUTTON_B, true, 2);
  EXPECT_EQ(input.pads().count(), 2);
  EXPECT_FLOAT_EQ(input.steer(), 1.0f);  // the pad pushed furthest
  EXPECT_FLOAT_EQ(input.brake(), 1.0f);
  // Drops B's press edge first, so that whatever the removals leave behind is seen on its own.
  input.beginFrame();
  padRemoved(2);
  padRemoved(1);
  EXPECT_EQ(input.pads().count(), 0);
  EXPECT_FLOAT_EQ(input.steer(), 0.0f);
  EXPECT_FLOAT_EQ(input.brake(), 0.0f);
  // B was held when its pad went. Since releasing B means back, a release edge here would act as a
  // back press when a pad is unplugged.
  EXPECT_FALSE(input.pads().released(PadButton::B));
  EXPECT_FALSE(input.backPressed());
}

TEST_F(InputTest, BackIsAReleaseOfEscapePadBOrBackOrAnInjection) {
  key(SDLK_ESCAPE, true);
  EXPECT_FALSE(input.backPressed());  // pressing is not enough
  key(SDLK_ESCAPE, false);
  EXPECT_TRUE(input.backPressed());
  EXPECT_TRUE(input.navCancel());
  input.beginFrame();
  EXPECT_FALSE(input.backPressed());

  // Each button is checked on its own: the beginFrame at the end of the loop clears its release
  // before the next one is pressed.
  for (SDL_GameControllerButton b : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_BACK}) {
    padButton(b, true);
    EXPECT_FALSE(input.backPressed());
    padButton(b, false);
    EXPECT_TRUE(input.backPressed());
    input.beginFrame();
  }
  padButton(SDL_CONTROLLER_BUTTON_START, true);
  padButton(SDL_CONTROLLER_BUTTON_START, false);
  EXPECT_FALSE(input.backPressed());

  // No key went down before this, so the injection has to set the release edge itself; a plain
  // key-up without a key-down would give none.
  input.injectBackKey();
  EXPECT_TRUE(input.backPressed());
  EXPECT_TRUE(input.keyReleased(Key::Escape));  // seen the same way by code that asks for the key
  input.beginFrame();
  EXPECT_FALSE(input.backPressed());
  EXPECT_FALSE(input.keyReleased(Key::Escape));
}

TEST_F(InputTest, TypingTextMovesNoFocusAndConfirmsNothing) {
  input.setTextEntry(true);
  // These keys move the focus or confirm outside text entry; while text is typed they must do
  // neither, even on the frame they go down.
  for (SDL_Keycode k : {SDLK_w, SDLK_a, SDLK_s, SDLK_d, SDLK_DOWN, SDLK_RETURN}) {
    key(k, true);
    EXPECT_FALSE(input.navUp() || input.navLeft() || input.navDown() || input.navRight() ||
                 input.navConfirm())
        << k;
    key(k, false);
    input.beginFrame();
  }
  key(SDLK_w, true);
  EXPECT_TRUE(input.keyPressed(Key::W)) << "the key itself is still seen";
  key(SDLK_w, false);
  key(SDLK_ESCAPE, true);
  key(SDLK_ESCAPE, false);
  EXPECT_TRUE(input.backPressed()) << "the back key still counts";
  // Clears the W press from above; otherwise navUp below could answer to a key typed while text
  // entry was still on.
  input.beginFrame();
  input.setTextEntry(false);
  key(SDLK_w, true);
  EXPECT_TRUE(input.navUp());
}

TEST_F(InputTest, NavigationFromKeysDpadAndStickFlicks) {
  key(SDLK_DOWN, true);
  EXPECT_TRUE(input.navDown());
  input.beginFrame();
  EXPECT_FALSE(input.navDown());
  // Repeats drive navigation only: keyPressed stays false for them, as KeyEdgesLastOneFrame
  // checks.
  key(SDLK_DOWN, true, /*repeat=*/true);  // holding a key repeats the step
  EXPECT_TRUE(input.navDown());
  key(SDLK_DOWN, false);
  input.beginFrame();

  key(SDLK_RETURN, true);
  EXPECT_TRUE(input.navConfirm());
  input.beginFrame();
  key(SDLK_RETURN, true, /*repeat=*/true);  // but never repeats a confirm
  EXPECT_FALSE(input.navConfirm());
  input.beginFrame();

  padButton(SDL_CONTROLLER_BUTTON_A, true);
  padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_TRUE(input.navConfirm());
  EXPECT_TRUE(input.navLeft());
  input.beginFrame();

  // A flick is one step per push. After it the stick has to come back near the centre before the
  // same direction counts again; easing to -15000, a bit under half way, is not enough.
  padAxis(SDL_CONTROLLER_AXIS_LEFTY, -30000);  // up
  EXPECT_TRUE(input.navUp());
  input.beginFrame();
  padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32000);  // still pushed: no new step
  padAxis(SDL_CONTROLLER_AXIS_LEFTY, -15000);  // eased but not back to the centre
  padAxis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
  EXPECT_FALSE(input.navUp());
  padAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  padAxis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
  EXPECT_TRUE(input.navUp());
  input.beginFrame();
  // The stick is still pushed up, but a push to the right counts as its own step.
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  EXPECT_TRUE(input.navRight());
  EXPECT_FALSE(input.navLeft());
}

TEST_F(InputTest, OverrideHoldsTheControlsUntilCleared) {
  key(SDLK_w, true);
  key(SDLK_LEFT, true);
  // The first value drives throttle and brake by its sign, the second steers: -0.5 gives throttle
  // 0 and brake 0.5. It wins over the held W and Left.
  input.setOverride(-0.5f, 0.3f);
  EXPECT_TRUE(input.overrideActive());
  EXPECT_FLOAT_EQ(input.throttle(), 0.0f);
  EXPECT_FLOAT_EQ(input.brake(), 0.5f);
  EXPECT_FLOAT_EQ(input.steer(), 0.3f);
  EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.3f);
  EXPECT_FLOAT_EQ(input.axis("Vertical"), -0.5f);
  input.beginFrame();  // survives frames
  EXPECT_FLOAT_EQ(input.steer(), 0.3f);

  // Values are limited to -1..1: 4 becomes full throttle and -9 full left.
  input.setOverride(4.0f, -9.0f);
  EXPECT_FLOAT_EQ(input.throttle(), 1.0f);
  EXPECT_FLOAT_EQ(input.brake(), 0.0f);
  EXPECT_FLOAT_EQ(input.steer(), -1.0f);

  // W and Left were never released, so the keys take over again without new events.
  input.clearOverride();
  EXPECT_FALSE(input.overrideActive());
  EXPECT_FLOAT_EQ(input.throttle(), 1.0f);
  EXPECT_FLOAT_EQ(input.steer(), -1.0f);
}

}  // namespace
}  // namespace tc
