#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// Our own small animation layer: boolean parameters that drive poses, a playback speed, and
/// for humanoid riders the hand goals (inverse kinematics) and named bone rotations.
/// Components on the same object that implement onAnimatorIK are asked for their goals each frame
/// (per-frame step); the pose is applied after every per-frame step (late step), so goals on
/// objects that other components move this frame are met where those objects are drawn.
///
/// A humanoid rig is a set of descendant objects found by name: any bone named in a bone
/// rotation (the hip bone "Hips"), and for each arm "<Side>UpperArm" (shoulder joint),
/// "<Side>LowerArm" (elbow) and "<Side>Hand" (wrist), Side being "Left" or "Right", each a
/// descendant of the one before. Each frame the arms start from the pose the scene gave them;
/// an arm whose hand goal has weight reaches for it with a two-bone solve, its elbow bending
/// outwards and down, and stops straight when the goal is out of reach. The rig is looked up on
/// the first late step and kept; a bone destroyed since is left out from then on.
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

  /// Off: the hands keep the scene's pose whatever goals are set (a rider letting go of the bars).
  void setHandGoalsActive(bool on) { handGoalsActive_ = on; }
  bool handGoalsActive() const { return handGoalsActive_; }

  void update() override;
  void lateUpdate() override;

 private:
  struct Arm {
    Ref<GameObject> upper, lower, hand;
    glm::quat restUpper{1, 0, 0, 0}, restLower{1, 0, 0, 0}, restHand{1, 0, 0, 0};
    float side = 1;  ///< +1 right arm, -1 left: the way its elbow points
  };
  GoalState& goal(Goal g) { return g == Goal::LeftHand ? left_ : right_; }
  void findRig();
  GameObject* bone(const std::string& name);
  void solveArm(Arm& arm, const GoalState& g);
  std::map<std::string, bool> bools_;
  std::map<std::string, glm::quat> bones_;
  std::map<std::string, Ref<GameObject>> boneObjects_;  ///< found once, by name
  GoalState left_, right_;
  Arm arms_[2];  ///< left, right
  bool rigFound_ = false;
  bool handGoalsActive_ = true;
  double playTime_ = 0;
};

/// Implemented by components that set IK goals when their animator asks.
class AnimatorIKListener {
 public:
  virtual ~AnimatorIKListener() = default;
  virtual void onAnimatorIK(int layer) = 0;
};

}  // namespace tc
