/*
 * Checks that the component sets its object's rotation from x, y, z and w as frames run. By
 * default the rotation is held in world space whatever the parent does; with isLocal it is
 * relative to the parent. A frame has to run after each change before the result is read.
 */
#include "game/world/ClampRotation.h"

#include "game/world/SceneEffectsFixture.h"
#include "platform/core/GameObject.h"

namespace tc::test {

namespace {
// A quaternion and its negative are the same rotation, hence the absolute value of the dot
// product.
bool sameRotation(const glm::quat& a, const glm::quat& b) {
  return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}
}  // namespace

using ClampRotationTest = SceneEffectsFixture;

TEST_F(ClampRotationTest, HoldsTheWorldOrientationAgainstAnyParentRotation) {
  GameObject& parent = make("parent");
  GameObject& child = make("child", &parent);
  child.addComponent<ClampRotation>();  // (0, 0, 0, 1)
  for (float yaw : {0.0f, 35.0f, 170.0f, 290.0f}) {
    parent.transform().setEulerAngles({10, yaw, 5});
    frames(1);
    // glm takes w first, so this is the same identity as the component's (0, 0, 0, 1).
    EXPECT_TRUE(sameRotation(child.transform().rotation(), glm::quat(1, 0, 0, 0))) << yaw;
  }
}

TEST_F(ClampRotationTest, LocalModeTurnsWithTheParent) {
  GameObject& parent = make("parent");
  parent.transform().setEulerAngles({0, 90, 0});
  GameObject& child = make("child", &parent);
  auto& clamp = child.addComponent<ClampRotation>();
  const glm::quat q = Transform::fromEuler({0, 30, 0});
  clamp.x = q.x;
  clamp.y = q.y;
  clamp.z = q.z;
  clamp.w = q.w;
  clamp.isLocal = true;
  // Starts from a different rotation, so the check passes only if the component overwrites it.
  child.transform().localRotation = Transform::fromEuler({45, 0, 0});
  frames(1);
  EXPECT_TRUE(sameRotation(child.transform().localRotation, q));
  // The parent's 90 degrees and the local 30 add up about the same axis.
  EXPECT_NEAR(child.transform().eulerAngles().y, 120, 1e-3f);
}

}  // namespace tc::test
