// The bikes of a level as they ride: wheels that turn with the speed, riders whose hands stay on
// the grips while the bike leans into a corner and the rider leans further.
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "game/world/IKHandling.h"
#include "game/world/RollingWheels.h"
#include "game/world/WheelRotator.h"
#include "platform/anim/Animator.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CarController.h"
#include "support/game/GameFixture.h"

namespace tc::test {
namespace {

/// Metres from each hand to its grip, the larger of the two.
float handsOffGrips(GameObject& vehicle) {
  float worst = 0;
  for (const char* side : {"Left", "Right"}) {
    GameObject* hand = descendant(vehicle, std::string(side) + "Hand");
    GameObject* grip = descendant(vehicle, std::string("grip") + side);
    if (!hand || !grip) return 1e9f;
    worst = std::max(worst, glm::distance(hand->transform().position(), grip->transform().position()));
  }
  return worst;
}

class RiderAndWheelsTest : public GameFixture {
 protected:
  /// Turning wheels and posed arms are only ever seen: these runs draw, as a window or
  /// screenshots would.
  void launchDrawn(int level) {
    launchLevel(level);
    engine().setPresenting(true);
  }
  GameObject& player() { return *engine().findWithTag("Player"); }
  /// Degrees the front wheel turns over one frame.
  float wheelTurnPerFrame(GameObject& vehicle) {
    GameObject* w = descendant(vehicle, "frontWheel");
    EXPECT_NE(w, nullptr);
    glm::quat before = w->transform().localRotation;
    frame();
    return angleBetween(before, w->transform().localRotation);
  }
};

TEST_F(RiderAndWheelsTest, WheelsTurnWithTheSpeedOfThePlayerAndOfTheRivals) {
  launchDrawn(7);  // a race without story: "GO!!!" at about 5 s
  runFor(1.0);
  GameObject& bike = player();
  ASSERT_NE(bike.getComponent<RollingWheels>(), nullptr);
  EXPECT_FLOAT_EQ(wheelTurnPerFrame(bike), 0.0f) << "standing on the grid";

  script("at 5.2 drive 1 0\n");
  runFor(5.5);
  auto& controller = *bike.getComponent<BikeController>();
  for (int i = 0; i < 2; ++i) {
    const float speed = controller.speed();  // m/s, as the frame begins
    ASSERT_GT(speed, 5.0f);
    // A 0.34 m wheel rolling at this speed, over one frame of 1/60 s.
    const float expected = glm::degrees(speed / 0.34f) / 60.0f;
    EXPECT_NEAR(wheelTurnPerFrame(bike), expected, 0.05f * expected + 0.5f) << "at " << speed << " m/s";
    runFor(1.5);
  }
  ASSERT_FALSE(CarController::all().empty());
  for (CarController* car : CarController::all()) {
    GameObject* rival = &car->gameObject();
    SCOPED_TRACE(rival->name());
    ASSERT_NE(rival->getComponent<RollingWheels>(), nullptr);
    const float speed = car->speed();
    ASSERT_GT(speed, 5.0f);
    const float expected = glm::degrees(speed / 0.34f) / 60.0f;
    EXPECT_NEAR(wheelTurnPerFrame(*rival), expected, 0.1f * expected + 0.5f);
  }
}

TEST_F(RiderAndWheelsTest, RidersHoldTheBarsWhileLeaningIntoACorner) {
  launchDrawn(7);
  // As loaded, before any frame has run the solve: what a copy of the bike taken at once (a time
  // trial's ghost) shows. Every bike of the scene, each with its own style of bars.
  int riders = 0;
  engine().activeScene()->forEach(
      [&](GameObject& o) {
        if (!o.getComponent<IKHandling>()) return;
        ++riders;
        EXPECT_LT(handsOffGrips(*o.parent()), 0.03f) << o.parent()->name();
      },
      true);
  EXPECT_GT(riders, 9 + 12 * 3) << "the nine bikes and the rivals of twelve races";
  script("at 5.2 drive 1 0\nat 7.5 drive 1 1\n");
  runFor(8.3);
  GameObject& bike = player();
  auto& controller = *bike.getComponent<BikeController>();
  GameObject* rider = descendant(bike, "rider");
  ASSERT_TRUE(rider && rider->getComponent<IKHandling>());
  ASSERT_GT(std::abs(controller.lean()), 15.0f) << "leaning into the turn";
  // The rider leans further than the bike: its arms, not a fixed pose, keep the hands on the bars.
  EXPECT_GT(angleBetween(rider->transform().localRotation, glm::quat(1, 0, 0, 0)), 4.0f);
  for (int i = 0; i < 20; ++i) {
    frame();
    EXPECT_LT(handsOffGrips(bike), 0.03f) << "frame " << i << ", lean " << controller.lean();
  }
  // The rivals' riders too, on their own bikes.
  int rivals = 0;
  for (CarController* car : CarController::all()) {
    ++rivals;
    EXPECT_LT(handsOffGrips(car->gameObject()), 0.03f) << car->gameObject().name();
  }
  EXPECT_GT(rivals, 2);
}

}  // namespace
}  // namespace tc::test
