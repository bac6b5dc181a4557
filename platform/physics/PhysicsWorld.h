#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace tc {

/// Rigid bodies, colliders and triggers, stepped at a fixed rate by the caller.
///
/// A body owns any number of colliders (a compound); colliders without a body are static
/// but may be moved by hand. After each step() the world reports, once per pair of
/// colliders, when the pair starts and stops touching: triggerEvents() for pairs with at
/// least one trigger, contactEvents() for pairs of solid colliders. Colliders that are
/// both static, or that belong to the same body, never pair; nor does a trigger on a moving
/// body with a static solid collider (the ground, walls and scenery it sweeps through would
/// cost a narrowphase test every step and tell its owner nothing: moving triggers are there to
/// meet other moving things and static triggers).
///
/// Handles of destroyed bodies and colliders are ignored by every call (getters return
/// neutral values). Single-threaded; the same calls give the same results, bit for bit.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// m/s², default (0, -9.81, 0).
  void setGravity(glm::vec3 gravity);
  glm::vec3 gravity() const;

  // Bodies. The body's centre of mass is its origin.
  BodyId createBody(const BodyDesc& desc);
  /// Removes the body and all its colliders; their pairs end at the next step.
  void destroyBody(BodyId body);
  bool isValid(BodyId body) const;
  /// A body that becomes kinematic stops where it is (velocities cleared); one that stops
  /// being kinematic starts at rest. Mass-0 bodies return to static.
  void setKinematic(BodyId body, bool kinematic);
  bool isKinematic(BodyId body) const;
  void setFreezeRotation(BodyId body, bool freeze);
  bool isRotationFrozen(BodyId body) const;
  /// Teleports the body; velocities are kept.
  void setPose(BodyId body, const Pose& pose);
  /// Kinematic bodies: moves to `pose` during the next step, pushing what is in the way
  /// with the velocity of that move. Other bodies: same as setPose.
  void moveKinematic(BodyId body, const Pose& pose);
  Pose getPose(BodyId body) const;
  void setLinearVelocity(BodyId body, glm::vec3 velocity);  // m/s
  glm::vec3 getLinearVelocity(BodyId body) const;
  void setAngularVelocity(BodyId body, glm::vec3 velocity);  // rad/s, world axes
  glm::vec3 getAngularVelocity(BodyId body) const;
  /// Newtons, acting through the next step only.
  void applyCentralForce(BodyId body, glm::vec3 force);
  /// Newton-seconds, changes the velocity at once.
  void applyCentralImpulse(BodyId body, glm::vec3 impulse);

  // Colliders.
  /// Adds a collider to `body`, or a static one when `body` is none; `pose` is relative to
  /// the body, or the world pose for a static collider. Returns none for an invalid shape,
  /// a stale body, or a mesh on a body with mass.
  ColliderId addCollider(BodyId body, const ShapeDesc& shape, const Pose& pose, bool isTrigger,
                         uint64_t userData);
  /// Its pairs end at the next step.
  void removeCollider(ColliderId collider);
  bool isValid(ColliderId collider) const;
  /// A disabled collider touches nothing and is not hit by rays; its pairs end at the next step.
  void setColliderEnabled(ColliderId collider, bool enabled);
  bool isColliderEnabled(ColliderId collider) const;
  /// Colliders without a body only (others: ignored). For static triggers that follow an object.
  void setColliderWorldPose(ColliderId collider, const Pose& pose);
  /// Colliders of a body: pose relative to the body. Without a body: same as setColliderWorldPose.
  void setColliderLocalPose(ColliderId collider, const Pose& pose);
  Pose getColliderWorldPose(ColliderId collider) const;
  /// The owning body, or none.
  BodyId colliderBody(ColliderId collider) const;

  /// Advances the simulation by `dt` seconds (the engine uses 0.02) and refreshes the events.
  /// Ignored when dt <= 0.
  void step(float dt);
  /// Enter/exit events of the last step for pairs with a trigger, ordered by collider handles.
  const std::vector<TriggerEvent>& triggerEvents() const;
  /// Enter/exit events of the last step for pairs of solid colliders, same order.
  const std::vector<ContactEvent>& contactEvents() const;

  /// Closest solid (non-trigger) collider on the segment, among those selected by `mask`
  /// (RayMask bits), skipping the colliders of `ignore`.
  std::optional<RaycastHit> raycast(glm::vec3 from, glm::vec3 to, uint32_t mask = RayMask::All,
                                    BodyId ignore = {}) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tc
