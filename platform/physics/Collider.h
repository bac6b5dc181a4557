#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/PhysicsTypes.h"

namespace tc {

class Rigidbody;
class PhysicsSystem;

/// A collision shape on an object. It belongs to the nearest Rigidbody on the object or its
/// ancestors (a compound), or is static and follows its object. Trigger colliders report
/// enter and exit to the components of both objects (and of the rigid body's object).
class Collider : public Component {
 public:
  bool isTrigger = false;
  glm::vec3 center{0.0f};  ///< offset in the object's local frame
  /// Static scenery that never moves: its pose is not refreshed every step.
  bool isStatic = false;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  /// The rigid body this collider moves with, or null.
  Rigidbody* attachedRigidbody() const { return body_.get(); }
  ColliderId handle() const { return handle_; }
  uint64_t serial() const { return serial_; }

  /// The shape in the object's local frame, before its lossy scale is applied.
  virtual ShapeDesc shape(const glm::vec3& scale) const = 0;

 private:
  friend class PhysicsSystem;
  Ref<Rigidbody> body_;
  ColliderId handle_;
  uint64_t serial_ = 0;
  bool registered_ = false;
  /// World pose last given to the physics world (moving colliders without a body).
  glm::vec3 syncedPos_{0.0f};
  glm::quat syncedRot_{1, 0, 0, 0};
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};
  ShapeDesc shape(const glm::vec3& scale) const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  ShapeDesc shape(const glm::vec3& scale) const override;
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  ShapeDesc shape(const glm::vec3& scale) const override;
};

/// A triangle mesh, static only. Vertices in the object's local frame; three per triangle.
class MeshCollider : public Collider {
 public:
  std::vector<glm::vec3> vertices;
  ShapeDesc shape(const glm::vec3& scale) const override;
};

}  // namespace tc
