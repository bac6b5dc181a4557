/*
 * Checks a camera that trails a target: its angle blending, its place behind the target, the way
 * it swings round and what it does with no target. The scene tests build their objects through the
 * fixture, set the starting pose, assign the target and then step frames before reading the
 * camera's transform. The heading test works out its expected value from a frame of 1/60 s, so it
 * depends on the fixture's step length.
 */
#include "game/world/SmoothFollowCSharp.h"

#include <glm/gtc/quaternion.hpp>

#include "game/world/SceneEffectsFixture.h"
#include "platform/core/GameObject.h"

namespace tc::test {

using SmoothFollowCSharpTest = SceneEffectsFixture;

// The result is not wrapped into one turn: 350 to 10 at half way gives 350 + 20 x 0.5 = 360, not
// 0.
TEST_F(SmoothFollowCSharpTest, LerpAngleTakesTheShorterWayRound) {
  struct Case {
    float from, to, t, expected;
  } cases[] = {
      {10, 350, 0.5f, 0},                         // across 0, backwards
      {350, 10, 0.5f, 360},                       // across 0, forwards
      {0, 270, 1.0f, -90},                        // 270 is 90 the other way
      {0, 90, 0.5f, 45},      {0, 90, 2.0f, 90},  // factor clamped to 1
      {0, 90, -1.0f, 0},                          // and to 0
      {-720, 10, 1.0f, -710},                     // whole turns are no turn
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SmoothFollowCSharp::lerpAngle(c.from, c.to, c.t), c.expected, 1e-3f)
        << c.from << " -> " << c.to;
}

TEST_F(SmoothFollowCSharpTest, StandsBehindTheTargetAlongItsHeadingAndLooksAtIt) {
  GameObject& target = make("target");
  target.transform().setPosition({5, 1, 5});
  target.transform().setEulerAngles({0, 90, 0});  // facing +X
  GameObject& cam = make("cam");
  cam.transform().setPosition({5, 6, -5});
  cam.transform().setEulerAngles({0, 90, 0});  // already on the target's heading
  auto& follow = cam.addComponent<SmoothFollowCSharp>();
  follow.target = &target;
  follow.heightDamping = 1000;  // reach the wanted height in one frame
  frames(1);
  const glm::vec3 p = cam.transform().position();
  // Distance 10 and height 5 are the component's defaults, as the test sets neither. A heading of
  // +X puts "behind" at x = 5 - 10 = -5.
  EXPECT_NEAR(p.x, 5 - 10, 1e-3f);
  EXPECT_NEAR(p.z, 5, 1e-3f);
  EXPECT_NEAR(p.y, 1 + 5, 1e-3f);
  const glm::vec3 toTarget = glm::normalize(glm::vec3(5, 1, 5) - p);
  EXPECT_NEAR(glm::dot(cam.transform().forward(), toTarget), 1.0f, 1e-4f);
}

TEST_F(SmoothFollowCSharpTest, SwingsTowardsTheTargetHeadingByTheShorterDirection) {
  GameObject& target = make("target");
  target.transform().setEulerAngles({0, 350, 0});
  GameObject& cam = make("cam");
  cam.transform().setPosition({0, 5, -10});
  cam.transform().setEulerAngles({0, 10, 0});
  auto& follow = cam.addComponent<SmoothFollowCSharp>();
  follow.target = &target;
  frames(1);
  // Heading 10 -> 350 by 3 x 1/60 of the 20-degree gap, going down through 0.
  const float heading = cam.transform().eulerAngles().y;
  // The expected heading is 9. Going the long way would cover 340 x 0.05 = 17 degrees and read 27.
  EXPECT_NEAR(heading, 10 - 20 * 3.0f / 60, 0.05f);
  frames(600);
  const float settled = cam.transform().eulerAngles().y;
  EXPECT_NEAR(settled, 350, 0.05f);
}

TEST_F(SmoothFollowCSharpTest, WithoutTargetStaysPut) {
  GameObject& cam = make("cam");
  cam.transform().setPosition({1, 2, 3});
  cam.addComponent<SmoothFollowCSharp>();
  frames(10);
  EXPECT_EQ(cam.transform().position(), glm::vec3(1, 2, 3));
}

}  // namespace tc::test
