#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/physics/PhysicsTypes.h"

namespace tc {

class PhysicsSystem;

/// A simulated body. Dynamic bodies drive their object's transform after each step; kinematic
/// ones follow their transform and push what they meet. Moving the transform of a dynamic body
/// by hand teleports it.
class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  bool isKinematic = false;
  bool freezeRotation = false;
  float drag = 0.0f;  ///< fraction of velocity lost per second
  float angularDrag = 0.05f;
  float friction = 0.5f;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  void setKinematic(bool on);
  void setFreezeRotation(bool on);
  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(const glm::vec3& v);
  void addForce(const glm::vec3& f);
  void addImpulse(const glm::vec3& i);
  /// Puts the body at a pose at rest at once (warps, respawns).
  void teleport(const glm::vec3& position, const glm::quat& rotation);

  BodyId handle() const { return handle_; }

 private:
  friend class PhysicsSystem;
  BodyId handle_;
  bool registered_ = false;
  glm::vec3 syncedPos_{0.0f};
  glm::quat syncedRot_{1, 0, 0, 0};
};

}  // namespace tc
