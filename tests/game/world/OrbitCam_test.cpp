/*
 * Drives an orbiting camera on a small engine stepped frame by frame. The clamp is called
 * directly; the other cases add the component to an object, run one frame so that it starts, then
 * set its spin velocities and step on. Results are read back from the component's angle and
 * velocity fields and from the object's transform.
 */
#include "game/world/OrbitCam.h"

#include "game/world/SceneEffectsFixture.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"

namespace tc::test {

using OrbitCamTest = SceneEffectsFixture;

TEST_F(OrbitCamTest, ClampAngleWrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, expected;
  } cases[] = {
      {-400, -20, 80, -20},                                                    // wraps to -40, then clamped
      {-370, -360, 360, -10},  {370, -360, 360, 10}, {-360, -360, 360, -360},  // not below -360: no wrap
      {900, -1000, 1000, 540},                                                 // one wrap only
      {100, -20, 80, 80},      {30, -20, 80, 30},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(OrbitCam::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
}

TEST_F(OrbitCamTest, StartTakesTheCurrentAnglesAndFreezesTheBody) {
  GameObject& cam = make("cam");
  cam.transform().setEulerAngles({30, 45, 0});
  auto& body = cam.addComponent<Rigidbody>();
  auto& orbit = cam.addComponent<OrbitCam>();
  frames(1);
  EXPECT_NEAR(orbit.rotationXAxis, 30, 1e-3f);
  EXPECT_NEAR(orbit.rotationYAxis, 45, 1e-3f);
  EXPECT_TRUE(body.freezeRotation);
}

TEST_F(OrbitCamTest, PlacesItselfDistanceFromTheTargetAndPitchStopsAtTheLimit) {
  GameObject& target = make("target");
  target.transform().setPosition({1, 2, 3});
  GameObject& cam = make("cam");
  auto& orbit = cam.addComponent<OrbitCam>();
  orbit.target = &target;
  frames(1);
  // The pitch starts at 0 and gains about 30, 29 and 28 degrees, so the limit of 80 is met in
  // about three frames. The rest of the run shows that it holds there.
  orbit.velocityY = -30;  // pitch grows by 30 a frame, decaying
  frames(30);
  EXPECT_FLOAT_EQ(orbit.rotationXAxis, 80);
  const glm::vec3 offset = cam.transform().position() - glm::vec3(1, 2, 3);
  EXPECT_NEAR(glm::length(offset), 5, 1e-3f);
  // A dot product of 1 between two unit vectors means that the camera looks straight at the
  // target.
  EXPECT_NEAR(glm::dot(cam.transform().forward(), -glm::normalize(offset)), 1, 1e-4f);
}

TEST_F(OrbitCamTest, SpinDecaysAndYawKeepsGrowingWithoutWrap) {
  GameObject& target = make("target");
  GameObject& cam = make("cam");
  auto& orbit = cam.addComponent<OrbitCam>();
  orbit.target = &target;
  frames(1);
  orbit.velocityX = 20;
  frames(1);
  EXPECT_NEAR(orbit.velocityX, 20 * (1 - 2.0f / 60), 1e-4f);  // about 97 % kept per frame
  frames(60 * 20);
  // At 29/30 kept per frame, 20 falls below 1e-6 after about 500 frames, well inside these 1200.
  EXPECT_LT(std::abs(orbit.velocityX), 1e-6f);
  // The spin summed to roughly 20 / (2/60) = 600 degrees: past 360, not wrapped.
  EXPECT_GT(orbit.rotationYAxis, 500);
  const float rested = orbit.rotationYAxis;
  frames(60);
  EXPECT_NEAR(orbit.rotationYAxis, rested, 1e-3f);
}

TEST_F(OrbitCamTest, WithoutTargetNothingMovesAndTheSpinDoesNotDecay) {
  GameObject& cam = make("cam");
  cam.transform().setPosition({4, 5, 6});
  auto& orbit = cam.addComponent<OrbitCam>();
  frames(1);
  orbit.velocityX = 10;
  orbit.velocityY = 5;
  frames(30);
  // Compared exactly, since even one frame of decay would change the value.
  EXPECT_EQ(orbit.velocityX, 10);
  EXPECT_EQ(orbit.velocityY, 5);
  EXPECT_EQ(cam.transform().position(), glm::vec3(4, 5, 6));
}

}  // namespace tc::test
