// The rider selection as the player meets it: a camera that orbits the bike when dragged with
// either mouse button, the bike turning on its turntable with its wheels going round, its
// rider holding the bars, and a name plate that stays upright and facing the room.
#include <SDL.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "game/world/ClampRotation.h"
#include "game/world/OrbitCam.h"
#include "game/world/RotateAround.h"
#include "game/world/WheelRotator.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiLayout.h"
#include "platform/view/MeshRenderer.h"
#include "support/game/GameFixture.h"

namespace tc::test {
namespace {

class ShowroomTest : public GameFixture {
 protected:
  /// While set, the pointer moves this much every frame (window pixels, y down) with `button` held.
  int dragX = 0, dragY = 0, button = -1;
  bool wasHeld = false;
  /// What the window's UI reports of the primary press (headless runs have no UI pointer).
  bool onUi = false;

  void SetUp() override {
    launchScene("CharacterSelection");
    // The showroom is looked at: its wheels turn and its rider is posed only when drawn.
    engine().setPresenting(true);
    // After the frame's input is reset: this frame's pointer events, as the window would feed them.
    engine().addHook(FramePhase::BeforeFrame, [this] { feedPointer(); });
    runFor(0.3);
  }
  void feedPointer() {
    Input& in = app().input();
    in.setPointerOnUi(onUi);
    SDL_Event e{};
    if (button >= 0 && !wasHeld) {
      e.type = SDL_MOUSEBUTTONDOWN;
      e.button.button = static_cast<Uint8>(button == 1 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT);
      e.button.x = 640, e.button.y = 360;
      in.handleSdlEvent(&e);
      wasHeld = true;
    } else if (button < 0 && wasHeld) {
      e.type = SDL_MOUSEBUTTONUP;
      e.button.button = SDL_BUTTON_RIGHT;
      in.handleSdlEvent(&e);
      e.button.button = SDL_BUTTON_LEFT;
      in.handleSdlEvent(&e);
      wasHeld = false;
    }
    if (button >= 0) {
      e = SDL_Event{};
      e.type = SDL_MOUSEMOTION;
      e.motion.xrel = dragX, e.motion.yrel = dragY;
      in.handleSdlEvent(&e);
    }
  }
  void drag(int b, int dx, int dy, double seconds) {
    button = b, dragX = dx, dragY = dy;
    runFor(seconds);
    button = -1;
    frame();  // let go
  }
  OrbitCam& orbit() { return *object("Main Camera")->getComponent<OrbitCam>(); }

  /// The screen rectangle (reference units, x, y, width, height) that the meshes below `root`
  /// cover as the showroom's camera sees them, each primitive taken as its unit box.
  glm::vec4 screenBounds(GameObject& root) {
    GameObject* cam = object("Main Camera");
    CameraParams params;
    params.position = cam->transform().position();
    params.rotation = cam->transform().rotation();
    params.fovYDegrees = cam->getComponent<CameraView>()->fieldOfView;
    const glm::mat4 clip =
        cameraProjection(params, UiLayout::kWidth / UiLayout::kHeight) * cameraView(params);
    glm::vec2 lo(1e9f), hi(-1e9f);
    std::vector<GameObject*> todo{&root};
    while (!todo.empty()) {
      GameObject* o = todo.back();
      todo.pop_back();
      if (!o->activeSelf()) continue;
      for (const auto& c : o->children()) todo.push_back(c.get());
      if (!o->getComponent<MeshRenderer>()) continue;
      const glm::mat4 world = o->transform().worldMatrix();
      for (int k = 0; k < 8; ++k) {
        const glm::vec4 corner(k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f, 1.0f);
        const glm::vec4 c = clip * world * corner;
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        const glm::vec2 px((ndc.x + 1.0f) * 0.5f * UiLayout::kWidth,
                           (1.0f - ndc.y) * 0.5f * UiLayout::kHeight);
        lo = glm::min(lo, px);
        hi = glm::max(hi, px);
      }
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  /// The laid-out rectangle of a UI object of the scene, or a zero rectangle when it is not shown.
  glm::vec4 uiRect(const std::string& name) {
    Scene* scenes[1] = {engine().activeScene()};
    UiLayout layout;
    layout.build(scenes);
    const int i = layout.indexOf(object(name));
    return i < 0 ? glm::vec4(0.0f) : layout.nodes()[static_cast<size_t>(i)].rect;
  }
};

bool overlaps(const glm::vec4& a, const glm::vec4& b) {
  return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

TEST_F(ShowroomTest, ADragOrbitsTheCameraWhichSpinsOnAndSettlesWithinItsPitchLimits) {
  OrbitCam& cam = orbit();
  ASSERT_NE(cam.target, nullptr);
  const glm::vec3 centre = cam.target->transform().position();
  auto onOrbit = [&] {
    const Transform& t = cam.transform();
    EXPECT_NEAR(glm::distance(t.position(), centre), cam.distance, 1e-3f);
    EXPECT_GT(glm::dot(t.forward(), glm::normalize(centre - t.position())), 0.9999f) << "looks at the stand";
  };
  onOrbit();
  const float yaw0 = cam.rotationYAxis, pitch0 = cam.rotationXAxis;
  runFor(0.5);
  EXPECT_FLOAT_EQ(cam.rotationYAxis, yaw0) << "still without a drag";

  // A left press the UI took (it went down on a button) does not turn the view.
  onUi = true;
  drag(0, 20, 0, 0.3);
  EXPECT_FLOAT_EQ(cam.rotationYAxis, yaw0);

  // Dragging right turns the view; after letting go it turns on, ever slower.
  const glm::vec3 before = cam.transform().position();
  drag(1, 12, 0, 0.5);
  const float released = cam.rotationYAxis;
  EXPECT_GT(released, yaw0 + 5.0f);
  EXPECT_FLOAT_EQ(cam.rotationXAxis, pitch0);
  EXPECT_GT(glm::distance(cam.transform().position(), before), 0.5f) << "the camera went round the stand";
  onOrbit();
  runFor(0.5);
  const float coasted = cam.rotationYAxis - released;
  EXPECT_GT(coasted, 5.0f);
  runFor(0.5);
  EXPECT_LT(cam.rotationYAxis - released - coasted, coasted) << "the spin dies away";
  runFor(4.0);
  EXPECT_LT(std::abs(cam.velocityX), 0.01f);

  // The pointer's move in the frame a button goes down came before the press: no drag.
  button = 1, dragX = 300, dragY = 200;
  frame();
  button = -1;
  frame();
  EXPECT_LT(std::abs(cam.velocityX), 0.01f);
  EXPECT_LT(std::abs(cam.velocityY), 0.01f);

  // The right button is never the UI's; a left drag on the view turns it as the right one does.
  for (auto [b, ui] : {std::pair{1, true}, std::pair{0, false}}) {
    onUi = ui;
    const float from = cam.rotationYAxis;
    drag(b, 12, 0, 0.5);
    EXPECT_GT(cam.rotationYAxis, from + 5.0f) << "button " << b;
    runFor(5.0);
  }
  onUi = false;

  // Pitch: dragging down raises the camera up to its limit and no further; up, down to the floor's.
  for (auto [dy, limit] : {std::pair{40, cam.yMaxLimit}, std::pair{-40, cam.yMinLimit}}) {
    drag(1, 0, dy, 1.0);
    runFor(1.0);
    EXPECT_FLOAT_EQ(cam.rotationXAxis, limit);
    onOrbit();
    EXPECT_GT(cam.transform().position().y, 0.2f) << "above the floor";
  }
}

TEST_F(ShowroomTest, TheBikeTurnsOnItsStandWheelsTurningRiderOnTheBarsPlateUpright) {
  GameObject* turntable = object("turntable");
  ASSERT_NE(turntable->getComponent<RotateAround>(), nullptr);
  GameObject* bike = object("character1");
  ASSERT_TRUE(bike->activeInHierarchy());
  const glm::vec3 centre = object("stand")->transform().position();
  GameObject* plate = descendant(*bike, "namePlate");
  GameObject* wheel = descendant(*bike, "frontWheel");
  ASSERT_TRUE(plate && plate->getComponent<ClampRotation>() && wheel && wheel->getComponent<WheelRotator>());

  const glm::quat bike0 = bike->transform().rotation(), wheel0 = wheel->transform().localRotation;
  const glm::vec3 platePos0 = plate->transform().position();
  runFor(1.0);
  // 20 degrees a second about the stand's vertical, the bike staying on the stand.
  EXPECT_NEAR(angleBetween(bike0, bike->transform().rotation()), 20.0f, 1.0f);
  EXPECT_NEAR(glm::distance(glm::vec2(bike->transform().position().x, bike->transform().position().z),
                            glm::vec2(centre.x, centre.z)),
              0.0f, 1e-3f);
  EXPECT_GT(glm::distance(plate->transform().position(), platePos0), 0.2f) << "the plate goes round";
  EXPECT_LT(angleBetween(plate->transform().rotation(), glm::quat(1, 0, 0, 0)), 0.01f) << "and stays upright";
  EXPECT_GT(angleBetween(wheel0, wheel->transform().localRotation), 10.0f) << "wheels turning";

  // Every bike shown has its rider's hands on its grips.
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    GameObject* shown = object("character" + std::to_string(k));
    if (!shown->activeInHierarchy()) {
      script("at " + std::to_string(now() + 0.01) + " call CharacterSelection.nextCar\n");
      runFor(0.1);
    }
    ASSERT_TRUE(shown->activeInHierarchy());
    for (const char* side : {"Left", "Right"}) {
      GameObject* hand = descendant(*shown, std::string(side) + "Hand");
      GameObject* grip = descendant(*shown, std::string("grip") + side);
      ASSERT_TRUE(hand && grip);
      EXPECT_LT(glm::distance(hand->transform().position(), grip->transform().position()), 0.03f) << side;
    }
  }
}

TEST_F(ShowroomTest, EachNamePlateReadsItsBikesNumberFromTheRoom) {
  // Seven segments: a top, b and c right (top, bottom), d bottom, e and f left (bottom, top), g middle.
  const char* digits[] = {"bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE("bike " + std::to_string(k));
    GameObject* bike = object("character" + std::to_string(k));
    if (!bike->activeInHierarchy()) {
      script("at " + std::to_string(now() + 0.01) + " call CharacterSelection.nextCar\n");
      runFor(0.1);
    }
    ASSERT_TRUE(bike->activeInHierarchy());
    GameObject* namePlate = descendant(*bike, "namePlate");
    ASSERT_NE(namePlate, nullptr);
    GameObject* plate = descendant(*namePlate, "plate");
    ASSERT_NE(plate, nullptr);
    const glm::vec4 p = screenBounds(*plate);
    const glm::vec2 centre(p.x + p.z / 2, p.y + p.w / 2);
    std::string lit;
    for (char seg = 'a'; seg <= 'g'; ++seg) {
      GameObject* o = descendant(*namePlate, std::string("segment_") + seg);
      if (!o) continue;
      lit += seg;
      const glm::vec4 r = screenBounds(*o);
      const glm::vec2 at = glm::vec2(r.x + r.z / 2, r.y + r.w / 2) - centre;
      if (std::string("bc").find(seg) != std::string::npos) {
        EXPECT_GT(at.x, 2.0f) << seg << " on the right";
      }
      if (std::string("ef").find(seg) != std::string::npos) {
        EXPECT_LT(at.x, -2.0f) << seg << " on the left";
      }
      if (std::string("abf").find(seg) != std::string::npos) {
        EXPECT_LT(at.y, -2.0f) << seg << " in the top half";
      }
      if (std::string("cde").find(seg) != std::string::npos) {
        EXPECT_GT(at.y, 2.0f) << seg << " in the bottom half";
      }
    }
    EXPECT_EQ(lit, digits[k - 1]);
  }
}

TEST_F(ShowroomTest, NoControlPanelOrLockCoversTheBikeAtAnyTurnOrPitch) {
  OrbitCam& cam = orbit();
  const glm::vec4 screen(0, 0, UiLayout::kWidth, UiLayout::kHeight);
  // What stays on screen over the display (the message panels come and go over everything).
  const char* ui[] = {"title",     "lockImg",   "specPanel",  "prevButton",       "nextButton",
                      "selectBtn", "unlockBtn", "menuButton", "unlockInfoButton", "garageInfoButton"};
  // Every bike, all the way round the turntable, from the camera's start and from either pitch
  // limit.
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE("bike " + std::to_string(k));
    if (k > 1) {
      script("at " + std::to_string(now() + 0.01) + " call CharacterSelection.nextCar\n");
      runFor(0.1);
    }
    GameObject* bike = object("character" + std::to_string(k));
    ASSERT_TRUE(bike->activeInHierarchy());
    const glm::vec4 lock = uiRect("lockImg");
    const bool locked = k >= 2 && k <= 6;
    ASSERT_EQ(lock.z * lock.w > 0.0f, locked) << "bikes 2 to 6 are locked on a fresh install";
    if (locked) {
      EXPECT_TRUE(rectContains(screen, {lock.x, lock.y}) &&
                  rectContains(screen, {lock.x + lock.z, lock.y + lock.w}));
      for (const char* other : ui) {
        if (std::string(other) != "lockImg") {
          EXPECT_FALSE(overlaps(lock, uiRect(other))) << "the lock sits on " << other;
        }
      }
    }
    for (int dy : {0, 40, -40}) {
      if (dy != 0) {
        drag(1, 0, dy, 1.0);
        runFor(1.0);
      }
      for (int step = 0; step < 18; ++step) {
        runFor(1.0);
        const glm::vec4 model = screenBounds(*bike);
        ASSERT_GT(model.z, 50.0f) << "the bike is in view";
        for (const char* name : ui) {
          EXPECT_FALSE(overlaps(uiRect(name), model))
              << name << " covers the bike at pitch " << cam.rotationXAxis << ", " << step
              << " s: the bike spans x " << model.x << ".." << model.x + model.z << ", y " << model.y << ".."
              << model.y + model.w;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tc::test
