/*
 * Bodies of the world, as a layer over Bullet: creation and destruction, poses, velocities,
 * forces. Each call on a body first resolves its handle through the Impl, and a stale one ends the
 * call or yields a neutral value. Creating a body or switching it to or from kinematic ends in
 * Impl::rebuild. Pose changes instead write the Bullet transform, refresh the body's bounds and
 * then run syncAttached for colliders that are objects of their own.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/detail/BulletConvert.h"
#include "platform/physics/detail/PhysicsWorldImpl.h"

namespace tc {

using namespace physics_detail;

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can only delete Impl where its type is complete; the header
// merely declares it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(glm::vec3 g) {
  impl_->world.setGravity(toBt(g));
}
glm::vec3 PhysicsWorld::gravity() const {
  return toGlm(impl_->world.getGravity());
}

BodyId PhysicsWorld::createBody(const BodyDesc& desc) {
  const uint32_t slot = impl_->allocBody();
  Impl::Body& b = impl_->bodies[slot];
  b.alive = true;
  // Negative, infinite and NaN masses all become 0, which makes the body static.
  b.mass = std::isfinite(desc.mass) ? std::max(0.0f, desc.mass) : 0.0f;
  b.kinematic = desc.kinematic;
  b.freezeRotation = desc.freezeRotation;
  b.friction = desc.friction;
  b.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &impl_->emptyShape);
  info.m_startWorldTransform = toBt(desc.pose);
  info.m_linearDamping = std::clamp(desc.linearDamping, 0.0f, 1.0f);
  info.m_angularDamping = std::clamp(desc.angularDamping, 0.0f, 1.0f);
  info.m_friction = desc.friction;
  b.rigid = std::make_unique<btRigidBody>(info);
  b.rigid->setUserIndex(-1);
  // Stored as slot + 1, so slot 0 gives 1: raycast compares this value with its ignored owner,
  // where 0 means none.
  b.rigid->setUserIndex2(static_cast<int>(slot) + 1);
  impl_->rebuild(slot);
  return impl_->bodyId(slot);
}

void PhysicsWorld::destroyBody(BodyId id) {
  Impl::Body* b = impl_->body(id);
  if (!b) return;
  if (b->rigid->isInWorld()) impl_->world.removeRigidBody(b->rigid.get());
  impl_->staticRays.invalidate();
  // The compound only points at shapes its colliders own, so it must let go of them before they
  // are freed.
  while (b->compound->getNumChildShapes() > 0)
    b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
  for (uint32_t cs : b->colliders) impl_->freeCollider(cs);
  // Generation 0 means "no body", so the counter wraps from 4294967295 to 1.
  const uint32_t generation = b->generation + 1 == 0 ? 1 : b->generation + 1;
  *b = Impl::Body{};
  // The reset above wiped the generation; the new one must be in place before the slot is reused,
  // or old handles would match again.
  b->generation = generation;
  impl_->freeBodies.push_back(id.index);
}

bool PhysicsWorld::isValid(BodyId id) const {
  return impl_->body(id) != nullptr;
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
  Impl::Body* b = impl_->body(id);
  if (!b || b->kinematic == kinematic) return;
  b->kinematic = kinematic;
  b->rigid->setLinearVelocity(btVector3(0, 0, 0));
  b->rigid->setAngularVelocity(btVector3(0, 0, 0));
  b->rigid->clearForces();
  // No velocity from the last kinematic move either.
  b->rigid->setInterpolationWorldTransform(b->rigid->getWorldTransform());
  impl_->rebuild(id.index);
}

bool PhysicsWorld::isKinematic(BodyId id) const {
  const Impl::Body* b = impl_->body(id);
  return b && b->kinematic;
}

void PhysicsWorld::setFreezeRotation(BodyId id, bool freeze) {
  Impl::Body* b = impl_->body(id);
  if (!b) return;
  b->freezeRotation = freeze;
  b->rigid->setAngularFactor(freeze ? 0.0f : 1.0f);
  // The angular factor doesn't stop a spin already under way, so it is cleared here.
  if (freeze) b->rigid->setAngularVelocity(btVector3(0, 0, 0));
}

bool PhysicsWorld::isRotationFrozen(BodyId id) const {
  const Impl::Body* b = impl_->body(id);
  return b && b->freezeRotation;
}

void PhysicsWorld::setPose(BodyId id, const Pose& pose) {
  Impl::Body* b = impl_->body(id);
  if (!b) return;
  const btTransform t = toBt(pose);
  b->rigid->setWorldTransform(t);
  // With both transforms equal, a kinematic body gets no velocity from the jump and doesn't shove
  // what it lands on.
  b->rigid->setInterpolationWorldTransform(t);
  b->rigid->activate(true);
  if (b->isStatic()) {
    impl_->staticRays.moved(b->rigid.get());
    // Its own objects sleep like all static ones: awake, they meet bodies at rest.
    for (uint32_t slot : b->colliders)
      if (auto& o = impl_->colliders[slot].object) {
        o->forceActivationState(ACTIVE_TAG);
        impl_->staticRays.moved(o.get());
      }
  }
  impl_->world.updateSingleAabb(b->rigid.get());
  impl_->syncAttached(*b);
}

// A kinematic body moved 0.1 m before a step of 0.02 s pushes with 5 m/s.
void PhysicsWorld::moveKinematic(BodyId id, const Pose& pose) {
  Impl::Body* b = impl_->body(id);
  if (!b) return;
  if (!b->kinematic) return setPose(id, pose);
  // The interpolation transform keeps the old pose: the step derives the velocity from both.
  b->rigid->setWorldTransform(toBt(pose));
  impl_->world.updateSingleAabb(b->rigid.get());
  impl_->syncAttached(*b);
}

Pose PhysicsWorld::getPose(BodyId id) const {
  const Impl::Body* b = impl_->body(id);
  return b ? toPose(b->rigid->getWorldTransform()) : Pose{};
}

void PhysicsWorld::setLinearVelocity(BodyId id, glm::vec3 v) {
  Impl::Body* b = impl_->body(id);
  if (!b || b->isStatic()) return;
  b->rigid->setLinearVelocity(toBt(v));
  b->rigid->activate(true);
}

glm::vec3 PhysicsWorld::getLinearVelocity(BodyId id) const {
  const Impl::Body* b = impl_->body(id);
  return b ? toGlm(b->rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::setAngularVelocity(BodyId id, glm::vec3 v) {
  Impl::Body* b = impl_->body(id);
  if (!b || b->isStatic()) return;
  // Bullet doesn't apply the angular factor to a velocity set directly, so a frozen body must be
  // given zero.
  b->rigid->setAngularVelocity(b->freezeRotation ? btVector3(0, 0, 0) : toBt(v));
  b->rigid->activate(true);
}

glm::vec3 PhysicsWorld::getAngularVelocity(BodyId id) const {
  const Impl::Body* b = impl_->body(id);
  return b ? toGlm(b->rigid->getAngularVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::applyCentralForce(BodyId id, glm::vec3 force) {
  Impl::Body* b = impl_->body(id);
  if (!b || b->isStatic() || b->kinematic) return;
  b->rigid->applyCentralForce(toBt(force));
  // A sleeping body isn't integrated, so it has to wake for the force to move it.
  b->rigid->activate(true);
}

// Bullet divides the impulse by the mass: 10 Ns on a 2 kg body adds 5 m/s.
void PhysicsWorld::applyCentralImpulse(BodyId id, glm::vec3 impulse) {
  Impl::Body* b = impl_->body(id);
  if (!b || b->isStatic() || b->kinematic) return;
  b->rigid->applyCentralImpulse(toBt(impulse));
  b->rigid->activate(true);
}

}  // namespace tc
