#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tc {

class GameObject;

/// Position, rotation and scale of an object relative to its parent. World values are
/// computed through the parent chain on demand; each transform keeps its last local and world
/// matrices, and its last world rotation, and reuses them while its local values (bit for bit)
/// and its parent's are unchanged, so the answers are exactly those of computing afresh. A
/// change anywhere up the chain gives the changed transform a new stamp, which marks everything
/// below it stale on its next read.
/// Angles given as Euler are degrees, applied Z, then X, then Y (yaw last), as the game expects.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};

  glm::vec3 position() const;
  void setPosition(const glm::vec3& world);
  glm::quat rotation() const;
  void setRotation(const glm::quat& world);
  glm::vec3 eulerAngles() const;  ///< world, degrees in [0, 360)
  glm::vec3 localEulerAngles() const;
  void setEulerAngles(const glm::vec3& degrees);
  void setLocalEulerAngles(const glm::vec3& degrees);
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const;  ///< +Z of the object in world space
  glm::vec3 right() const;    ///< +X
  glm::vec3 up() const;       ///< +Y

  glm::mat4 localMatrix() const;
  glm::mat4 worldMatrix() const;

  /// Turns the object so +Z points at `worldPoint`, with `up` as up.
  void lookAt(const glm::vec3& worldPoint, const glm::vec3& up = {0, 1, 0});
  /// Rotates about the object's own axes by Euler degrees.
  void rotateLocal(const glm::vec3& degrees);
  /// Rotates position and orientation about a world axis through a world point.
  void rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);

  Transform* parent() const;
  GameObject& gameObject() const { return owner_; }

  static glm::quat fromEuler(const glm::vec3& degrees);
  static glm::vec3 toEuler(const glm::quat& q);  ///< degrees in [0, 360)
  /// Orientation whose +Z looks along `dir` with `up` as up; identity for a zero direction.
  static glm::quat lookRotation(const glm::vec3& dir, const glm::vec3& up = {0, 1, 0});

 private:
  /// Recomputes the local matrix if the local values changed; true if it did.
  bool refreshLocal() const;
  const glm::mat4& cachedWorld() const;
  const glm::quat& cachedRotation() const;

  GameObject& owner_;
  // The values the local matrix was made from, and what the world matrix was made from.
  mutable glm::vec3 memoPosition_{0.0f};
  mutable glm::quat memoRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 memoScale_{1.0f};
  mutable glm::mat4 local_{1.0f};
  mutable glm::mat4 world_{1.0f};
  mutable bool localValid_ = false;
  mutable bool worldValid_ = false;
  mutable const Transform* worldParent_ = nullptr;
  mutable uint64_t worldParentStamp_ = 0;
  /// Unique per world matrix computed, process-wide: children compare it to know theirs holds.
  mutable uint64_t stamp_ = 0;
  // The world rotation, the local rotation and parent stamp it was made from, and its own stamp.
  mutable glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::quat memoRotationLocal_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable bool rotationValid_ = false;
  mutable const Transform* rotationParent_ = nullptr;
  mutable uint64_t rotationParentStamp_ = 0;
  mutable uint64_t rotationStamp_ = 0;
  static inline uint64_t stamps_ = 0;
};

}  // namespace tc
