#include "game/world/IKHandling.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "tests/game/world/SceneEffectsFixture.h"

namespace tc::test {

namespace {
bool sameRotation(const glm::quat& a, const glm::quat& b) {
  return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}
}  // namespace

class IKHandlingTest : public SceneEffectsFixture {
 protected:
  GameObject* rider = nullptr;
  Animator* anim = nullptr;
  IKHandling* ik = nullptr;
  GameObject* right = nullptr;
  GameObject* left = nullptr;
  void SetUp() override {
    SceneEffectsFixture::SetUp();
    right = &make("rightGrip");
    right->transform().setPosition({0.3f, 1.0f, 0.5f});
    right->transform().setEulerAngles({0, 0, 20});
    left = &make("leftGrip");
    left->transform().setPosition({-0.3f, 1.0f, 0.5f});
    rider = &make("rider");
    anim = &rider->addComponent<Animator>();
    anim->humanoid = true;
    ik = &rider->addComponent<IKHandling>();
    ik->rightHandTarget = right;
    ik->leftHandTarget = left;
    ik->spineRotation = {10, 0, 0};
  }
};

TEST_F(IKHandlingTest, PutsBothHandsOnTheirTargetsAndSetsTheHipBone) {
  frames(1);
  EXPECT_EQ(ik->anim, anim);
  const auto& r = anim->ikGoal(Animator::Goal::RightHand);
  const auto& l = anim->ikGoal(Animator::Goal::LeftHand);
  EXPECT_EQ(r.position, right->transform().position());
  EXPECT_TRUE(sameRotation(r.rotation, right->transform().rotation()));
  EXPECT_EQ(l.position, left->transform().position());
  EXPECT_FLOAT_EQ(r.positionWeight, 1);
  EXPECT_FLOAT_EQ(l.rotationWeight, 1);
  ASSERT_EQ(anim->boneRotations().count(IKHandling::kHipBone), 1u);
  EXPECT_TRUE(sameRotation(anim->boneRotations().at(IKHandling::kHipBone), Transform::fromEuler({10, 0, 0})));
  // The goals follow a moving target frame by frame.
  right->transform().setPosition({0.4f, 1.1f, 0.6f});
  frames(1);
  EXPECT_EQ(anim->ikGoal(Animator::Goal::RightHand).position, glm::vec3(0.4f, 1.1f, 0.6f));
}

TEST_F(IKHandlingTest, ZeroWeightLeavesTheHandsToTheAnimationButStillSetsTheHip) {
  ik->IKWeight = 0;
  frames(1);
  for (auto g : {Animator::Goal::RightHand, Animator::Goal::LeftHand}) {
    EXPECT_FLOAT_EQ(anim->ikGoal(g).positionWeight, 0);
    EXPECT_FLOAT_EQ(anim->ikGoal(g).rotationWeight, 0);
  }
  EXPECT_EQ(anim->boneRotations().count(IKHandling::kHipBone), 1u);
}

}  // namespace tc::test
