/*
 * Rides a bike up to speed on flat ground, switches its crash on and steps frames to see how it
 * slides, tips over, lies still and stands up again. The bike is driven only through setControls,
 * and its Rigidbody is read beside it to check that nothing throws it upwards.
 */
#include "platform/packages/BikeCrash.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/packages/BikeController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/EngineFixture.h"

namespace tc {
namespace {

// The ground box is 1 m high and centred at -0.5, so its top is at y = 0. The bike's box is 1.2 m
// high around 0.6, which puts the bike's origin at its bottom edge and makes pos().y its height
// above the ground.
class BikeCrashTest : public test::EngineFixture {
 protected:
  BikeCrashTest() : EngineFixture({.content = false}) {}
  void SetUp() override {
    EngineFixture::SetUp();
    GameObject& g = scene->createObject("ground");
    g.transform().setPosition({0, -0.5f, 0});
    auto& gb = g.addComponent<BoxCollider>();
    gb.size = {2000, 1, 2000};
    gb.isStatic = true;
    GameObject& b = scene->createObject("bike");
    b.setTag("Player");
    auto& box = b.addComponent<BoxCollider>();
    box.size = {0.6f, 1.2f, 2.0f};
    box.center = {0, 0.6f, 0};
    body = &b.addComponent<Rigidbody>();
    body->mass = 200;
    bike = &b.addComponent<BikeController>();
    bike->externalControl = true;
  }
  /// Rides straight, steering `steer`, until the bike goes about 15 m/s.
  void rideUp(float steer = 0) {
    bike->setControls(1, steer);
    for (int i = 0; i < 600 && bike->speed() < 15; ++i) frames(1);
    ASSERT_GE(bike->speed(), 15);
  }
  glm::vec3 pos() const { return bike->transform().position(); }

  Rigidbody* body = nullptr;
  BikeController* bike = nullptr;
};

TEST_F(BikeCrashTest, CrashSlidesToAStopAndTipsOverWithoutLeavingTheGround) {
  rideUp();
  glm::vec3 at = pos();
  float v = bike->speed();
  bike->setCrash(true);
  float maxY = -1e9f, minY = 1e9f;
  for (int i = 0; i < 120; ++i) {
    frames(1);
    maxY = std::max(maxY, pos().y);
    minY = std::min(minY, pos().y);
    EXPECT_LE(body->velocity().y, 0.5f) << "never thrown upwards";
  }
  EXPECT_EQ(bike->speed(), 0.0f);
  EXPECT_TRUE(bike->crashState().resting());
  // The roll may go to either side, so only its size is checked.
  EXPECT_NEAR(std::abs(bike->crashState().roll()), 78.0f, 0.01f);
  // Lying on its side: the pivot edge stays on the ground, the origin rises by up to half a width.
  EXPECT_GT(minY, -0.05f);
  // Half the 0.6 m width times sin 78° is about 0.29 m.
  EXPECT_LT(maxY, 0.35f);
  float slid = glm::distance(glm::vec2(pos().x, pos().z), glm::vec2(at.x, at.z));
  // Stopping distance v² / 2a at 22 m/s², plus 1 m to spare: about 6.1 m from 15 m/s.
  EXPECT_LT(slid, v * v / (2 * 22.0f) + 1.0f) << "brakes hard, no launch";
  glm::vec3 rest = pos();
  frames(120);
  EXPECT_LT(glm::distance(pos(), rest), 0.005f) << "lies still";
  glm::vec3 up = bike->transform().up();
  // cos 78° is about 0.21.
  EXPECT_LT(up.y, 0.3f) << "on its side";
}

TEST_F(BikeCrashTest, FallsTowardsTheSideItLeanedAndControlsAreIgnored) {
  rideUp(0.6f);
  float lean = bike->lean();
  ASSERT_NE(lean, 0.0f);
  bike->setCrash(true);
  bike->setControls(1, -1);
  frames(120);
  // The product is positive only if roll and lean have the same sign.
  EXPECT_GT(bike->crashState().roll() * lean, 0.0f);
  EXPECT_EQ(bike->speed(), 0.0f);
}

TEST_F(BikeCrashTest, ClearingTheSwitchStandsTheBikeUpUnderControl) {
  rideUp();
  bike->setCrash(true);
  frames(90);
  bike->setCrash(false);
  bike->setControls(0, 0);
  frames(90);
  EXPECT_FALSE(bike->crashState().active());
  EXPECT_GT(bike->transform().up().y, 0.95f);
  bike->setControls(1, 0);
  frames(60);
  EXPECT_GT(bike->speed(), 3.0f);
}

TEST_F(BikeCrashTest, KinematicBodyHoldsTheBikeStill) {
  rideUp();
  body->setKinematic(true);
  glm::vec3 p = pos();
  bike->setCrash(true);
  frames(60);
  // Exact equality is meant: not even a small drift is allowed.
  EXPECT_EQ(pos(), p);
  EXPECT_EQ(bike->speed(), 0.0f);
}

}  // namespace
}  // namespace tc
