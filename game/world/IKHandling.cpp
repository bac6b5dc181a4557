/*
 * Poses the rider from inside the animator's inverse-kinematics callback, first the hip bone and
 * then each hand. The callback writes to the animator that start finds on the same object.
 */
#include "game/world/IKHandling.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"

namespace tc {

void IKHandling::start() {
  // Replaces any animator set in the scene; if the object has none, the callback does nothing.
  anim = gameObject().getComponent<Animator>();
}

void IKHandling::onAnimatorIK(int) {
  if (!anim) return;
  anim->setBoneLocalRotation(kHipBone, Transform::fromEuler(spineRotation));
  setHandGoal(Animator::Goal::RightHand, rightHandTarget.get());
  setHandGoal(Animator::Goal::LeftHand, leftHandTarget.get());
}

void IKHandling::setHandGoal(Animator::Goal goal, GameObject* target) {
  anim->setIKPositionWeight(goal, IKWeight);
  anim->setIKRotationWeight(goal, IKWeight);
  // A hand without a target still gets its weights, but no new position or rotation.
  if (!target) return;
  anim->setIKPosition(goal, target->transform().position());
  anim->setIKRotation(goal, target->transform().rotation());
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(IKHandling, {
  c.field("anim", &IKHandling::anim)
      .field("IKWeight", &IKHandling::IKWeight)
      .field("rightHandTarget", &IKHandling::rightHandTarget)
      .field("leftHandTarget", &IKHandling::leftHandTarget)
      .field("spineRotation", &IKHandling::spineRotation);
})
