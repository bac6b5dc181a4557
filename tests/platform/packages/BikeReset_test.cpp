/*
 * Rides a bike on a straight road and checks when BikeReset returns it there and in what pose. The
 * tests drive or teleport the bike into trouble, step frames while watching the reset counter,
 * then check the time taken and where the bike ends up. The last one covers the states in which no
 * reset may come by itself, and a reset asked for directly.
 */
#include "platform/packages/BikeReset.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "PackagesTestScene.h"

namespace tc::test {
namespace {

/// A bike on a straight road 10 m wide along +z.
class BikeResetTest : public PackagesScene {
 protected:
  void SetUp() override {
    PackagesScene::SetUp();
    b = &bike();
    reset = &b->gameObject().addComponent<BikeReset>();
    reset->setRoad({{0, 0, 0}, {0, 0, 2000}}, false, 5.0f);
  }
  Rigidbody& body() { return *b->gameObject().getComponent<Rigidbody>(); }
  glm::vec3 pos() const { return b->transform().position(); }
  /// Frames until the first reset, at most `limit` seconds; the seconds it took.
  double untilReset(double limit) {
    int before = reset->resets();
    for (int i = 0; i < limit * 60; ++i) {
      frames(1);
      if (reset->resets() > before) return (i + 1) / 60.0;
    }
    // Stands for no reset within the limit; being so large, it also fails the checks that expect
    // about three seconds.
    return 1e9;
  }
  BikeController* b = nullptr;
  BikeReset* reset = nullptr;
};

TEST_F(BikeResetTest, OffTheRoadForThreeSecondsPutsTheBikeBackWhereItLeftFacingAlongTheRoad) {
  b->setControls(0.4f, 0);
  seconds(3);
  // Leaves the road to the right in its lane 2 m off the centre line, and keeps going.
  body().teleport({2, 0, pos().z}, glm::quat(1, 0, 0, 0));
  // This frame on the road must come before the jump to x = 40, since the reset is expected to
  // bring the bike back to x = 2 and near this z.
  frames(1);
  float leftAt = pos().z;
  body().teleport({40, 0, leftAt}, glm::angleAxis(1.2f, glm::vec3(0, 1, 0)));
  double t = untilReset(5);
  EXPECT_NEAR(t, 3.0, 0.05);
  EXPECT_NEAR(pos().x, 2.0f, 0.1f) << "in the lane it rode";
  EXPECT_NEAR(pos().z, leftAt - reset->backOff, 1.0f);
  EXPECT_GT(b->transform().forward().z, 0.999f) << "facing along the road";
  EXPECT_NEAR(b->speed(), reset->walkSpeed, 0.3f);
  EXPECT_FALSE(b->crash);
}

TEST_F(BikeResetTest, RammingAWallWithTheThrottleOpenResetsAfterThreeSeconds) {
  // Slow enough that the rider stays on, then the throttle held open against the wall.
  wall({0, 1.5f, 40}, {20, 3, 1});
  b->topSpeed = 10;
  b->setControls(1, 0);
  double hitAt = 0;
  for (int i = 0; i < 600 && hitAt == 0; ++i) {
    frames(1);
    if (b->handlingModel().sinceHeadOn() == 0.0f) hitAt = (i + 1) / 60.0;
  }
  ASSERT_GT(hitAt, 0);
  double t = untilReset(6);
  EXPECT_GT(t, 2.5);
  EXPECT_LT(t, 3.6);
  // The wall's near face is at z = 39.5 and the bike reaches 1 m ahead of its origin, so against
  // the wall it stands near 38.5; below 38 it has really been moved back.
  EXPECT_LT(pos().z, 38.0f) << "back on the road before the wall";
}

TEST_F(BikeResetTest, AHardHitThrowsTheRiderAndTheResetPutsTheBikeBackOnTheRoad) {
  wall({0, 1.5f, 40}, {20, 3, 1});
  b->setControls(1, 0);
  for (int i = 0; i < 600 && !b->thrown(); ++i) frames(1);
  ASSERT_TRUE(b->thrown()) << "a full-speed head-on hit throws the rider off";
  double t = untilReset(4);
  EXPECT_NEAR(t, reset->thrownSeconds, 0.1);
  EXPECT_FALSE(b->thrown());
  EXPECT_FALSE(b->crashState().active());
  EXPECT_LT(pos().z, 38.0f) << "back on the road before the wall";
  EXPECT_GT(b->transform().up().y, 0.99f);
}

TEST_F(BikeResetTest, NeverResetsACrashedOrHeldBikeButTheRiderMayAskAnyTime) {
  b->setControls(1, 0);
  seconds(2);
  b->setCrash(true);
  // Far beyond the 5 m half width, and the 5 s waited below exceed the 3 s after which a free bike
  // is reset.
  body().teleport({40, 0, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(untilReset(5), 1e9) << "crashed";
  b->setCrash(false);
  body().setKinematic(true);
  EXPECT_EQ(untilReset(5), 1e9) << "held";
  body().setKinematic(false);
  b->setControls(0, 0);
  frames(1);
  reset->resetToRoad();
  EXPECT_EQ(reset->resets(), 1);
  EXPECT_LT(std::abs(pos().x), 5.0f);
}

}  // namespace
}  // namespace tc::test
