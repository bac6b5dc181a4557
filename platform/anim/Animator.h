#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <string>

#include "platform/core/Component.h"

namespace tc {

/// Our own small animation layer: boolean parameters that drive poses, a playback speed, and
/// for humanoid riders the hand goals (inverse kinematics) and named bone rotations.
/// Components on the same object that implement onAnimatorIK are asked for their goals each frame.
class Animator : public Component {
 public:
  enum class Goal { LeftHand, RightHand };
  struct GoalState {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    float positionWeight = 0, rotationWeight = 0;
  };

  float speed = 1.0f;
  bool humanoid = false;

  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  const std::map<std::string, bool>& parameters() const { return bools_; }

  void setIKPosition(Goal g, const glm::vec3& p) { goal(g).position = p; }
  void setIKRotation(Goal g, const glm::quat& q) { goal(g).rotation = q; }
  void setIKPositionWeight(Goal g, float w) { goal(g).positionWeight = w; }
  void setIKRotationWeight(Goal g, float w) { goal(g).rotationWeight = w; }
  const GoalState& ikGoal(Goal g) const { return g == Goal::LeftHand ? left_ : right_; }
  void setBoneLocalRotation(const std::string& bone, const glm::quat& q) { bones_[bone] = q; }
  const std::map<std::string, glm::quat>& boneRotations() const { return bones_; }
  /// Seconds the current pose has played, scaled by `speed` (0 = frozen).
  double playTime() const { return playTime_; }

  void update() override;

 private:
  GoalState& goal(Goal g) { return g == Goal::LeftHand ? left_ : right_; }
  std::map<std::string, bool> bools_;
  std::map<std::string, glm::quat> bones_;
  GoalState left_, right_;
  double playTime_ = 0;
};

/// Implemented by components that set IK goals when their animator asks.
class AnimatorIKListener {
 public:
  virtual ~AnimatorIKListener() = default;
  virtual void onAnimatorIK(int layer) = 0;
};

}  // namespace tc
