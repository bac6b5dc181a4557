#include "game/world/RotateAround.h"

#include "game/world/SceneEffectsFixture.h"
#include "platform/core/GameObject.h"

namespace tc::test {

using RotateAroundTest = SceneEffectsFixture;

TEST_F(RotateAroundTest, CirclesTheTargetsStartAt200DegreesPerSecondFacingIt) {
  GameObject& centre = make("centre");
  centre.transform().setPosition({2, 0, 3});
  GameObject& o = make("orbiter");
  o.transform().setPosition({12, 1, 3});
  auto& r = o.addComponent<RotateAround>();
  r.target = &centre;
  frames(1);
  EXPECT_EQ(r.point, glm::vec3(2, 0, 3));
  centre.transform().setPosition({50, 0, 50});  // the centre was taken at start
  frames(26);                                   // with the first: 27 frames = 0.45 s -> 90 degrees
  const glm::vec3 p = o.transform().position();
  EXPECT_NEAR(p.y, 1, 1e-4f);
  EXPECT_NEAR(glm::length(glm::vec2(p.x - 2, p.z - 3)), 10, 1e-3f);
  // 90 degrees about +Y takes +X to -Z.
  EXPECT_NEAR(p.x, 2, 1e-2f);
  EXPECT_NEAR(p.z, 3 - 10, 1e-2f);
  const glm::vec3 toCentre = glm::normalize(glm::vec3(2, 1, 3) - p);
  EXPECT_NEAR(glm::dot(glm::normalize(o.transform().forward() * glm::vec3(1, 0, 1)), toCentre), 1, 1e-3f);
}

}  // namespace tc::test
