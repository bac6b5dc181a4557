/*
 * Exercises MyLookAt and CameraTarget, which turn their objects to face a target as it moves.
 */
#include "game/world/MyLookAt.h"

#include "game/world/CameraTarget.h"
#include "game/world/SceneEffectsFixture.h"
#include "platform/core/GameObject.h"

namespace tc::test {

namespace {
bool sameRotation(const glm::quat& a, const glm::quat& b) {
  // The absolute value accepts a quaternion and its negative, which are the same rotation.
  return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}
}  // namespace

using MyLookAtTest = SceneEffectsFixture;

TEST_F(MyLookAtTest, BothLookAtComponentsFaceTheirTargets) {
  GameObject& target = make("target");
  target.transform().setPosition({10, 0, 0});
  GameObject& a = make("a");
  a.addComponent<MyLookAt>().target = &target;
  GameObject& b = make("b");
  b.transform().setPosition({0, 0, 10});
  b.addComponent<CameraTarget>().m_TargetOffset = &target;
  frames(1);
  // Moving the target after a first frame shows that both keep following it. From b at (0, 0, 10),
  // the target now lies straight along +x.
  target.transform().setPosition({10, 0, 10});
  frames(1);
  EXPECT_NEAR(glm::dot(a.transform().forward(), glm::normalize(glm::vec3(10, 0, 10))), 1, 1e-4f);
  EXPECT_NEAR(glm::dot(b.transform().forward(), glm::vec3(1, 0, 0)), 1, 1e-4f);
  // Without a target neither turns.
  a.getComponent<MyLookAt>()->target = nullptr;
  a.transform().setEulerAngles({0, 0, 0});
  frames(1);
  EXPECT_TRUE(sameRotation(a.transform().rotation(), glm::quat(1, 0, 0, 0)));
}

}  // namespace tc::test
