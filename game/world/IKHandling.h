#pragma once
#include <glm/glm.hpp>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// Holds a rider's pose: when the rider's animator asks for inverse-kinematics goals, sets the
/// hip bone to `spineRotation` and puts both hands on their targets with weight `IKWeight`.
class IKHandling : public Component, public AnimatorIKListener {
 public:
  /// Name of the root bone of our humanoid rider rig.
  static constexpr const char* kHipBone = "Hips";

  Ref<Animator> anim;
  float IKWeight = 1.0f;  ///< 0..1, for position and orientation alike
  Ref<GameObject> rightHandTarget;
  Ref<GameObject> leftHandTarget;
  glm::vec3 spineRotation{0.0f};  ///< Euler degrees given to the hip bone

  void start() override;
  void onAnimatorIK(int layer) override;

 private:
  void setHandGoal(Animator::Goal goal, GameObject* target);
};

}  // namespace tc
