#include "game/world/IKHandling.h"

#include "game/world/SceneEffectsFixture.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"

namespace tc::test {

namespace {
// A quaternion and its negative describe the same rotation, hence the absolute value. The
// tolerance allows roughly half a degree of difference.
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
    // The right grip is tilted so that a hand left at the identity rotation would fail the
    // rotation check.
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
  // The fixture leaves this field unset, so the component must have found the animator on its own
  // object.
  EXPECT_EQ(ik->anim, anim);
  const auto& r = anim->ikGoal(Animator::Goal::RightHand);
  const auto& l = anim->ikGoal(Animator::Goal::LeftHand);
  EXPECT_EQ(r.position, right->transform().position());
  EXPECT_TRUE(sameRotation(r.rotation, right->transform().rotation()));
  EXPECT_EQ(l.position, left->transform().position());
  EXPECT_FLOAT_EQ(r.positionWeight, 1);
  EXPECT_FLOAT_EQ(l.rotationWeight, 1);
  // Asserted because the at() call that follows throws when the bone has no entry.
  ASSERT_EQ(anim->boneRotations().count(IKHandling::kHipBone), 1u);
  EXPECT_TRUE(sameRotation(anim->boneRotations().at(IKHandling::kHipBone), Transform::fromEuler({10, 0, 0})));
  // The goals follow a moving target frame by frame.
  right->transform().setPosition({0.4f, 1.1f, 0.6f});
  frames(1);
  EXPECT_EQ(anim->ikGoal(Animator::Goal::RightHand).position, glm::vec3(0.4f, 1.1f, 0.6f));
}

// The weight scales the hand goals alone; the hip rotation is applied regardless of it.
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

namespace tc::test {

// The animator carries the goals out on a rig: hip bone, and for each arm an upper arm, forearm
// and hand (0.3 m each segment here), hanging down in the scene's pose.
class RiderRigTest : public IKHandlingTest {
 protected:
  GameObject* hips = nullptr;
  GameObject* hand[2] = {};  // left, right
  // World positions of the hands taken before any frame runs, so they hold the untouched pose that
  // the release tests compare with.
  glm::vec3 restHand[2];
  void SetUp() override {
    IKHandlingTest::SetUp();
    hips = &make("Hips", rider);
    const char* side[2] = {"Left", "Right"};
    for (int i = 0; i < 2; ++i) {
      GameObject& upper = make(std::string(side[i]) + "UpperArm", hips);
      // The right shoulder sits at (0.2, 1.25, 0.1) and its grip at (0.3, 1.0, 0.5), about 0.48 m
      // apart. That is less than the 0.6 m arm, so the elbow has to bend.
      upper.transform().localPosition = {i == 0 ? -0.2f : 0.2f, 1.25f, 0.1f};
      GameObject& lower = make(std::string(side[i]) + "LowerArm", &upper);
      lower.transform().localPosition = {0, -0.3f, 0};
      hand[i] = &make(std::string(side[i]) + "Hand", &lower);
      hand[i]->transform().localPosition = {0, -0.3f, 0};
      restHand[i] = hand[i]->transform().position();
    }
    // Cancels the 10 degree lean of the base fixture, which would move the shoulders and with them
    // the rest positions.
    ik->spineRotation = {0, 0, 0};
  }
};

TEST_F(RiderRigTest, HandsReachTheirGripsWithBentElbowsAndFollowThemAsTheyMove) {
  frames(1);
  EXPECT_LT(glm::distance(hand[1]->transform().position(), right->transform().position()), 1e-3f);
  EXPECT_LT(glm::distance(hand[0]->transform().position(), left->transform().position()), 1e-3f);
  EXPECT_TRUE(sameRotation(hand[1]->transform().rotation(), right->transform().rotation()));
  // Elbows out to their own side, not crossed.
  EXPECT_GT(hand[1]->transform().parent()->position().x, 0.2f);
  EXPECT_LT(hand[0]->transform().parent()->position().x, -0.2f);
  // The whole rider leaning, as on a bike in a corner: still on the grips.
  rider->transform().setEulerAngles({0, 0, 25});
  // The grip is a separate object and does not follow the rider, so it is turned by the same
  // rotation by hand. The distance from shoulder to grip stays the same and the grip remains
  // within reach.
  right->transform().setPosition(rider->transform().rotation() * glm::vec3(0.3f, 1.0f, 0.5f));
  frames(1);
  EXPECT_LT(glm::distance(hand[1]->transform().position(), right->transform().position()), 1e-3f);
}

TEST_F(RiderRigTest, TheHipBoneTurnsTheBodyAndAGripOutOfReachGetsAStraightArmPointingAtIt) {
  ik->spineRotation = {30, 0, 0};
  right->transform().setPosition({0.2f, 1.4f, 2.0f});  // 1.4 m ahead of the right shoulder
  frames(1);
  EXPECT_TRUE(sameRotation(hips->transform().localRotation, Transform::fromEuler({30, 0, 0})));
  // Read after the frame, because the 30 degree hip turn carries the shoulder forward. The hand's
  // parent is the forearm and the next one up is the upper arm, whose origin is the shoulder.
  glm::vec3 shoulder = hand[1]->transform().parent()->parent()->position();
  glm::vec3 toHand = hand[1]->transform().position() - shoulder;
  // Two 0.3 m segments in a straight line give 0.6 m, the farthest the hand can get from the
  // shoulder.
  EXPECT_NEAR(glm::length(toHand), 0.6f, 1e-3f);
  // A cosine above 0.999 keeps the arm within about 2.6 degrees of the direction to the grip.
  EXPECT_GT(glm::dot(glm::normalize(toHand), glm::normalize(right->transform().position() - shoulder)),
            0.999f);
}

TEST_F(RiderRigTest, WithoutWeightOrWithHandPlacementOffTheArmsKeepTheScenePose) {
  ik->IKWeight = 0;
  frames(1);
  EXPECT_LT(glm::distance(hand[1]->transform().position(), restHand[1]), 1e-4f);
  ik->IKWeight = 1;
  frames(1);
  // Confirms that the arm really was moved to the grip; otherwise the return to the rest pose
  // below would prove nothing.
  ASSERT_LT(glm::distance(hand[1]->transform().position(), right->transform().position()), 1e-3f);
  // Letting go (a crash): back to the scene's pose at once, not from where the solve left it.
  anim->setHandGoalsActive(false);
  frames(1);
  EXPECT_LT(glm::distance(hand[1]->transform().position(), restHand[1]), 1e-4f);
  EXPECT_LT(glm::distance(hand[0]->transform().position(), restHand[0]), 1e-4f);
}

}  // namespace tc::test

namespace tc::test {

// With nothing drawn (a headless run without screenshots) the pose is never seen: the arms keep
// the scene's pose and the goals are not asked for; as soon as something draws, both are back.
TEST_F(RiderRigTest, NothingDrawnLeavesTheArmsInTheScenePoseUntilSomethingDraws) {
  engine->setPresenting(false);
  frames(2);
  EXPECT_FLOAT_EQ(anim->ikGoal(Animator::Goal::RightHand).positionWeight, 0);
  EXPECT_EQ(hand[1]->transform().position(), restHand[1]);
  engine->setPresenting(true);
  frames(1);
  EXPECT_LT(glm::distance(hand[1]->transform().position(), right->transform().position()), 1e-3f);
}

}  // namespace tc::test
