/*
 * Tests how the UI turns mouse, keyboard and gamepad events into button presses, focus changes and
 * back-key targets. The fixture builds a scene in code, and each frame feeds SDL events to Input,
 * lays the scene out and lets UiInput act on both. Buttons are bound to a probe component that
 * records their names, so a test compares the list of presses with the one it expects. The last
 * test asks BackKeyRouter directly, with the same scene and layout.
 */
#include "platform/ui/UiInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/BackKeyRouter.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace tc {

/// Records which buttons pressed it, by argument.
class PressProbe : public Component {
 public:
  // Shared by all tests in the process, so SetUp has to clear it.
  static inline std::vector<std::string> presses;
  void hit(const std::string& who) { presses.push_back(who); }
};

}  // namespace tc

using namespace tc;
// Makes the probe's hit reachable by name, which the bindings need because they hold the component
// and the operation as strings.
TC_REGISTER_COMPONENT(PressProbe, { c.op("hit", &PressProbe::hit); })

namespace tc {
namespace {

using Presses = std::vector<std::string>;

class UiInputTest : public ::testing::Test {
 protected:
  // The scene has to be declared before the two references, which are initialised from objects it
  // creates.
  Scene scene{"ui"};
  GameObject& probe = scene.createObject("probe");
  GameObject& canvas = scene.createObject("canvas");
  Input input;
  UiInput ui;
  UiLayout layout;

  void SetUp() override {
    PressProbe::presses.clear();
    probe.addComponent<PressProbe>();
    canvas.addComponent<Canvas>();
  }

  /// A button at `centre` (reference units), 200 x 80, that records `name` when pressed.
  Button& button(const std::string& name, glm::vec2 centre, GameObject* parent = nullptr) {
    GameObject& o = scene.createObject(name, parent ? parent : &canvas);
    auto& l = o.addComponent<RectLayout>();
    // With the anchor at zero the offset alone places the button, so tests can give positions
    // directly. A button at 300, 300 reaches from 200 to 400 across and from 260 to 340 down.
    l.anchor = {0, 0};
    l.offset = centre;
    l.size = {200, 80};
    o.addComponent<UIImage>();
    auto& b = o.addComponent<Button>();
    Binding bind;
    bind.target = &probe;
    bind.component = "PressProbe";
    bind.op = "hit";
    // The argument is the button's own name, which is what the list of presses shows.
    bind.arg = name;
    b.onClick.push_back(bind);
    return b;
  }

  /// One frame: the events, then the UI reads them.
  void frame(const std::vector<SDL_Event>& events) {
    // The order matters: beginFrame starts a new set of input, the events fill it, and the layout
    // must be built before update looks up what lies under the pointer.
    input.beginFrame();
    for (const SDL_Event& e : events) input.handleSdlEvent(&e);
    Scene* scenes[] = {&scene};
    layout.build(scenes);
    // The mouse position is passed on unscaled, so event coordinates and reference units are the
    // same in these tests.
    ui.update(input, {static_cast<float>(input.mouseX()), static_cast<float>(input.mouseY())}, layout);
  }
  static SDL_Event mouse(bool down, glm::vec2 at) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
    return e;
  }
  // Down and up arrive in the same frame, which must still count as a full press.
  void click(glm::vec2 at) { frame({mouse(true, at), mouse(false, at)}); }
  static SDL_Event key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    return e;
  }
  void tap(SDL_Keycode k) { frame({key(k, true), key(k, false)}); }
  static SDL_Event pad(SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = 3;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
  }
  // Spreads the press over two frames, unlike tap, which sends both halves of a key press in one.
  void padTap(SDL_GameControllerButton b) {
    frame({pad(b, true)});
    frame({pad(b, false)});
  }
};

TEST_F(UiInputTest, ClickPressesTheButtonUnderThePointerOnly) {
  button("play", {300, 300});
  Button& off = button("off", {700, 300});
  off.interactable = false;
  click({310, 310});
  click({700, 300});   // not interactable
  click({1000, 600});  // nothing there
  EXPECT_EQ(PressProbe::presses, Presses{"play"});

  // Down on one button, up elsewhere: no press; down and up over it in separate frames: a press.
  frame({mouse(true, {300, 300})});
  frame({mouse(false, {600, 600})});
  frame({mouse(true, {300, 300})});
  // While the mouse is held over it, the button is shown as pressed, though its action waits for
  // the release.
  EXPECT_EQ(ui.looks(layout).pressed, scene.find("play")->getComponent<Button>());
  frame({mouse(false, {300, 300})});
  EXPECT_EQ(PressProbe::presses, (Presses{"play", "play"}));
}

TEST_F(UiInputTest, APressOnAButtonHoldsThePointerUntilReleasedOneElsewhereDoesNot) {
  button("play", {300, 300});
  button("off", {700, 300}).interactable = false;
  struct Case {
    const char* what;
    glm::vec2 at;
    bool taken;
  };
  // A disabled button takes the pointer as well, although it does nothing when pressed.
  for (const Case& c : {Case{"on a button", {300, 300}, true}, Case{"on a disabled button", {700, 300}, true},
                        Case{"on nothing", {1000, 600}, false}}) {
    frame({mouse(true, c.at)});
    EXPECT_EQ(ui.pointerTaken(), c.taken) << c.what;
    SDL_Event away{};
    away.type = SDL_MOUSEMOTION;
    away.motion.x = static_cast<int>(c.at.x) < 500 ? 600 : 300;  // onto the other button or off it
    away.motion.y = 300;
    frame({away});
    // The answer is settled when the press starts: sliding off a button does not give the pointer
    // up, and sliding onto one does not take it.
    EXPECT_EQ(ui.pointerTaken(), c.taken) << c.what << ", held and moved";
    frame({mouse(false, {away.motion.x, 300})});
    EXPECT_FALSE(ui.pointerTaken()) << c.what << ", released";
  }
  // An ad over the UI takes the press wherever it lands.
  input.beginFrame();
  const SDL_Event down = mouse(true, {1000, 600});
  input.handleSdlEvent(&down);
  Scene* scenes[] = {&scene};
  layout.build(scenes);
  // The last argument marks the frame as blocked. The press is on empty space, so that flag alone
  // makes the pointer taken.
  ui.update(input, {1000, 600}, layout, true);
  EXPECT_TRUE(ui.pointerTaken());
  // This also covers the loop above, where presses ended away from the place they began on.
  EXPECT_TRUE(PressProbe::presses.empty());
}

TEST_F(UiInputTest, TopmostButtonWinsAndPanelsShieldWhatIsUnder) {
  button("under", {300, 300});
  button("over", {350, 320});
  // The point lies inside both buttons: "under" ends at 400 and 340, "over" starts at 250 and 280.
  // The one created later wins.
  click({340, 310});
  EXPECT_EQ(PressProbe::presses, Presses{"over"});

  GameObject& panel = scene.createObject("panel", &canvas);
  // The panel fills the canvas and has an image but no button, which is enough to stop clicks
  // reaching what it covers.
  panel.addComponent<RectLayout>().stretch = true;
  panel.addComponent<UIImage>().color = {0, 0, 0, 0.6f};
  button("dialogOk", {640, 500}, &panel);
  // The same point as before now presses nothing, while the button inside the panel still works.
  click({340, 310});
  click({640, 500});
  EXPECT_EQ(PressProbe::presses, (Presses{"over", "dialogOk"}));
}

TEST_F(UiInputTest, ArrowsMoveTheFocusAndEnterPressesIt) {
  button("top", {640, 200});
  button("middle", {640, 350});
  button("right", {1000, 350});
  button("bottom", {640, 500});
  frame({});  // the first frame of the screen already has the focus, on the first button
  EXPECT_TRUE(PressProbe::presses.empty());
  EXPECT_EQ(ui.focused(), scene.find("top")->getComponent<Button>());
  EXPECT_EQ(ui.looks(layout).focused, ui.focused());
  // Down goes to "middle" and right to "right", which Enter presses. Left returns to "middle",
  // down reaches "bottom" for the second press, and two steps up lead to "top" for the third.
  tap(SDLK_DOWN);
  tap(SDLK_RIGHT);
  tap(SDLK_RETURN);
  tap(SDLK_LEFT);
  tap(SDLK_DOWN);
  tap(SDLK_DOWN);  // nothing further down: the focus stays
  tap(SDLK_RETURN);
  tap(SDLK_UP);
  tap(SDLK_UP);
  tap(SDLK_RETURN);
  EXPECT_EQ(PressProbe::presses, (Presses{"right", "bottom", "top"}));
}

TEST_F(UiInputTest, FocusStaysOnTheTopmostCanvasAndSkipsCoveredButtons) {
  button("menu", {640, 300});
  GameObject& popup = scene.createObject("popup");
  // The higher order puts this canvas in front of the menu's.
  popup.addComponent<Canvas>().sortOrder = 10;
  button("yes", {400, 500}, &popup);
  Button& no = button("no", {800, 500}, &popup);
  no.interactable = false;
  tap(SDLK_DOWN);
  tap(SDLK_UP);     // the menu button is on another canvas: unreachable by arrows now
  tap(SDLK_RIGHT);  // "no" is not interactable
  tap(SDLK_RETURN);
  EXPECT_EQ(PressProbe::presses, Presses{"yes"});
  // Hiding the popup leaves the focus on a button that is no longer laid out.
  popup.setActiveSilently(false);
  tap(SDLK_DOWN);  // the focused button went away: focus starts again on what is there
  tap(SDLK_RETURN);
  EXPECT_EQ(PressProbe::presses, (Presses{"yes", "menu"}));
}

TEST_F(UiInputTest, PopupsTakeTheFocusAndGiveItBack) {
  button("play", {640, 200});
  Button& quit = button("quit", {640, 500});
  quit.autoFocus = true;
  frame({});
  EXPECT_EQ(ui.focused(), &quit) << "the screen's autoFocus button, not its first";
  // Moves the focus off "quit", so that finding it there again later shows that autoFocus was
  // applied anew, not that the last focus was remembered.
  tap(SDLK_UP);
  // A panel over the screen, on the same canvas: its autoFocus button takes the focus at once.
  GameObject& panel = scene.createObject("panel", &canvas);
  panel.addComponent<RectLayout>().stretch = true;
  panel.addComponent<UIImage>().color = {0, 0, 0, 0.6f};
  button("yes", {400, 500}, &panel);
  Button& no = button("no", {800, 500}, &panel);
  no.autoFocus = true;
  frame({});
  EXPECT_EQ(ui.focused(), &no);
  // Presses "no", the panel's autoFocus button, without any arrow key first.
  tap(SDLK_RETURN);
  panel.setActiveSilently(false);
  frame({});
  EXPECT_EQ(ui.focused(), &quit) << "back on the screen beneath";
  EXPECT_EQ(PressProbe::presses, Presses{"no"});
}

TEST_F(UiInputTest, ArrowKeyButtonsTakeLeftAndRight) {
  // With an arrowKey set, that arrow presses the button instead of moving the focus.
  button("prev", {100, 360}).arrowKey = "left";
  button("next", {900, 360}).arrowKey = "right";
  button("select", {1000, 600});
  frame({});
  // Two taps give two presses, so the key goes on working for the same button.
  tap(SDLK_RIGHT);
  tap(SDLK_RIGHT);
  tap(SDLK_LEFT);
  tap(SDLK_DOWN);  // up and down still move the focus
  EXPECT_EQ(PressProbe::presses, (Presses{"next", "next", "prev"}));
  EXPECT_EQ(ui.focused(), scene.find("select")->getComponent<Button>());
}

TEST_F(UiInputTest, AClickMovesTheFocusToTheButtonClickedExceptOnTheRidingDisplay) {
  button("audio", {300, 100});
  button("controls", {900, 100});
  button("back", {640, 600});
  frame({});
  ASSERT_EQ(ui.focused(), scene.find("audio")->getComponent<Button>());
  // The tab is both pressed and focused, and the arrow below must start from it.
  click({900, 100});
  EXPECT_EQ(ui.focused(), scene.find("controls")->getComponent<Button>())
      << "one highlight, on the tab in use";
  tap(SDLK_DOWN);
  tap(SDLK_RETURN);
  EXPECT_EQ(PressProbe::presses, (Presses{"controls", "back"})) << "keys go on from the clicked button";

  GameObject& hud = scene.createObject("hud");
  // With autoFocus off, a canvas gets no focus by itself, although it is now the topmost one.
  hud.addComponent<Canvas>().autoFocus = false;
  hud.getComponent<Canvas>()->sortOrder = 10;
  button("pause", {640, 360}, &hud);
  frame({});
  click({640, 360});
  // The click pressed "pause" but left no focus behind, or the A button would press it again
  // during play.
  EXPECT_EQ(ui.focused(), nullptr);
  padTap(SDL_CONTROLLER_BUTTON_A);  // the throttle
  EXPECT_EQ(PressProbe::presses, (Presses{"controls", "back", "pause"}));
}

TEST_F(UiInputTest, GamepadDPadAndAWorkLikeArrowsAndEnter) {
  button("left", {300, 300});
  button("right", {900, 300});
  // No arrow is needed first: A presses "left", the first button, straight away.
  padTap(SDL_CONTROLLER_BUTTON_A);  // a menu's focus is up from its first frame
  padTap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  padTap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(PressProbe::presses, (Presses{"left", "right"}));
}

TEST_F(UiInputTest, RidingWithStickAndPadANeverPressesTheHud) {
  canvas.getComponent<Canvas>()->autoFocus = false;  // a riding display
  button("pause", {640, 40});
  SDL_Event stick{};
  stick.type = SDL_CONTROLLERAXISMOTION;
  stick.caxis.which = 3;
  stick.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
  // Close to the end of the axis, whose largest value is 32767, so this is a clear push to the
  // right.
  stick.caxis.value = 30000;
  frame({stick});  // steering hard right: a flick
  // Centring the stick completes the flick, which in a menu could move the focus.
  stick.caxis.value = 0;
  frame({stick});
  padTap(SDL_CONTROLLER_BUTTON_A);  // throttle
  padTap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_TRUE(PressProbe::presses.empty());
  EXPECT_EQ(ui.focused(), nullptr);
  // Unlike the stick, the D-pad is taken as a wish to use the UI, so it brings up a focus that A
  // can then press.
  padTap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the D-pad brings the focus up
  padTap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(PressProbe::presses, Presses{"pause"});
}

TEST_F(UiInputTest, BlockedFramesPressNothing) {
  button("play", {300, 300});
  input.beginFrame();
  // Both halves of a click over the button arrive in one frame, which would press it if the frame
  // were not blocked.
  const SDL_Event down = mouse(true, {300, 300}), up = mouse(false, {300, 300});
  input.handleSdlEvent(&down);
  input.handleSdlEvent(&up);
  Scene* scenes[] = {&scene};
  layout.build(scenes);
  ui.update(input, {300, 300}, layout, /*blocked=*/true);
  EXPECT_TRUE(PressProbe::presses.empty());
  // The pointer is over the button, yet a blocked frame shows no hover either.
  EXPECT_EQ(ui.looks(layout).hovered, nullptr);
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

TEST_F(UiInputTest, BackKeyGoesToTheTopmostUncoveredWayBack) {
  Button& menu = button("menu", {200, 650});
  menu.backKey = true;
  Button& pause = button("pause", {640, 40});
  pause.backKey = true;
  pause.backKeyPadB = false;  // shown while riding: B is the brake
  // Builds one frame holding the chosen back key and returns the button it would go to, without
  // pressing it. For pad B, the second beginFrame puts the release in the frame that is asked
  // about and the push in the one before.
  auto target = [&](bool padB) {
    input.beginFrame();
    if (padB) {
      const SDL_Event down = pad(SDL_CONTROLLER_BUTTON_B, true), up = pad(SDL_CONTROLLER_BUTTON_B, false);
      input.handleSdlEvent(&down);
      input.beginFrame();
      input.handleSdlEvent(&up);
    } else {
      input.injectBackKey();
    }
    Scene* scenes[] = {&scene};
    layout.build(scenes);
    return BackKeyRouter::target(layout, input);
  };
  EXPECT_EQ(target(false), &pause) << "the later one is drawn on top";
  EXPECT_EQ(target(true), &menu) << "pad B skips the riding control";
  // A button that cannot be pressed is passed over, so the key falls to the next way back.
  pause.interactable = false;
  EXPECT_EQ(target(false), &menu);

  // A panel with its own way back takes the key; one without covers the screen and takes nothing.
  GameObject& panel = scene.createObject("panel", &canvas);
  // The full-size image covers both earlier buttons, so they can no longer receive the key.
  panel.addComponent<RectLayout>().stretch = true;
  panel.addComponent<UIImage>().color = {0, 0, 0, 0.6f};
  Button& ok = button("ok", {640, 500}, &panel);
  EXPECT_EQ(target(false), nullptr) << "a prompt without a way back keeps the key from the screen";
  // The same panel now offers a way back, and its button takes the key.
  ok.backKey = true;
  EXPECT_EQ(target(false), &ok);
  input.beginFrame();
  // This frame has neither a back key nor a scene, so there is nothing to route.
  layout.build(std::span<Scene* const>{});
  EXPECT_EQ(BackKeyRouter::target(layout, input), nullptr) << "no back key this frame";
}

}  // namespace
}  // namespace tc
