/*
 * Checks the two components that spin a wheel about its own X axis at a rate in revolutions per
 * minute. The tests step a known number of frames and read the local rotation, with 60 frames
 * making one second. They also cover the default rates, a stopped clock and a disabled spinner.
 */
#include "game/world/WheelRotator.h"

#include "game/world/AutoMoveAndRotate.h"
#include "game/world/SceneEffectsFixture.h"
#include "platform/core/GameObject.h"

namespace tc::test {

namespace {
/// Angle of the rotation `q` about +X, in degrees within (-180, 180].
float angleAboutX(const glm::quat& q) {
  // A turn by a about X has x = sin(a/2) and w = cos(a/2), hence the doubling. It ignores y and z,
  // so it only suits rotations purely about X.
  return glm::degrees(2.0f * std::atan2(q.x, q.w));
}
}  // namespace

using WheelRotatorTest = SceneEffectsFixture;

TEST_F(WheelRotatorTest, SpinsAboutItsOwnXAxisAtItsRevolutionsPerMinute) {
  GameObject& wheel = make("wheel");
  wheel.addComponent<WheelRotator>().rotationSpeed = 60;  // one turn a second
  GameObject& spinner = make("spinner");
  spinner.addComponent<AutoMoveAndRotate>();  // 5 rpm: 30 degrees a second
  frames(15);                                 // a quarter second
  EXPECT_NEAR(angleAboutX(wheel.transform().localRotation), 90, 1e-2f);
  EXPECT_NEAR(angleAboutX(spinner.transform().localRotation), 7.5f, 1e-3f);
  frames(45);
  const glm::quat q = wheel.transform().localRotation;
  // q and -q are the same rotation, and a full turn may end at w = -1, so the sign is dropped.
  EXPECT_NEAR(std::abs(q.w), 1, 1e-4f);  // a whole turn
  EXPECT_NEAR(glm::length(glm::vec3(q.y, q.z, 0)), 0, 1e-6f);
}

TEST_F(WheelRotatorTest, DefaultsAndStillAtTimeScaleZero) {
  GameObject& wheel = make("wheel");
  auto& w = wheel.addComponent<WheelRotator>();
  EXPECT_FLOAT_EQ(w.rotationSpeed, 10);
  EXPECT_FLOAT_EQ(make("b").addComponent<AutoMoveAndRotate>().rotationSpeed, 5);
  Time::setTimeScale(0);
  frames(30);
  EXPECT_EQ(wheel.transform().localRotation, glm::quat(1, 0, 0, 0));
}

TEST_F(WheelRotatorTest, SwitchedOffSpinnerHolds) {
  GameObject& spinner = make("spinner");
  auto& s = spinner.addComponent<AutoMoveAndRotate>();
  s.rotationSpeed = 60;
  frames(10);
  s.setEnabled(false);
  const glm::quat held = spinner.transform().localRotation;
  frames(10);
  EXPECT_EQ(spinner.transform().localRotation, held);
}

}  // namespace tc::test
