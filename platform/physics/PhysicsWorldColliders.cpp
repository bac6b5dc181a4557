#include <algorithm>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/BulletConvert.h"
#include "platform/physics/detail/PhysicsWorldImpl.h"
#include "platform/physics/detail/ShapeFactory.h"

namespace tc {

using namespace physics_detail;

namespace {
/// Friction of colliders without a body: Bullet multiplies the two frictions of a contact.
constexpr float kStaticFriction = 1.0f;
}  // namespace

ColliderId PhysicsWorld::addCollider(BodyId bodyId, const ShapeDesc& shape, const Pose& pose, bool isTrigger,
                                     uint64_t userData) {
  Impl::Body* b = nullptr;
  if (bodyId) {
    b = impl_->body(bodyId);
    // A stale body handle is refused; it does not fall back to making a static collider.
    if (!b) return {};
    if (shape.kind == ShapeKind::Mesh && b->mass > 0.0f) return {};
  }
  BuiltShape built = buildShape(shape);
  if (!built.shape) return {};

  // The slot is taken only after every check has passed, so a refused call leaves nothing to undo.
  const uint32_t slot = impl_->allocCollider();
  Impl::Collider& c = impl_->colliders[slot];
  c.alive = true;
  c.trigger = isTrigger;
  c.userData = userData;
  c.pose = toBt(pose);
  c.edgeInfo = std::move(built.edgeInfo);
  // A Bullet mesh shape refers to its triangle data without copying it, so the data must live as
  // long as the shape.
  c.mesh = std::move(built.mesh);
  c.shape = std::move(built.shape);
  c.shape->setUserIndex(static_cast<int>(slot));
  // Solid convex colliders of a body go into its compound; all else is an object of its own.
  if (!b || isTrigger || shape.kind == ShapeKind::Mesh) {
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    // A body with friction 0.5 resting on this gets 0.5 * 1 = 0.5.
    c.object->setFriction(kStaticFriction);
    // Bullet calls its contact-added callback only when one of the two objects carries this flag.
    if (shape.kind == ShapeKind::Mesh)
      c.object->setCollisionFlags(c.object->getCollisionFlags() |
                                  btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  }
  if (b) {
    c.body = bodyId.index;
    // The slot must be in the body's list before the rebuild, which works from that list.
    b->colliders.push_back(slot);
    impl_->rebuild(bodyId.index);
  } else {
    impl_->addStatic(slot);
  }
  return impl_->colliderId(slot);
}

void PhysicsWorld::removeCollider(ColliderId id) {
  Impl::Collider* c = impl_->collider(id);
  if (!c) return;
  const uint32_t owner = c->body;
  if (owner != kNoSlot) {
    // Detach from the body first: its compound may still point at the shape.
    auto& list = impl_->bodies[owner].colliders;
    // The search always succeeds, since addCollider listed the slot when it set c->body; erasing
    // end() would be undefined.
    list.erase(std::find(list.begin(), list.end(), id.index));
    impl_->rebuild(owner);
  }
  impl_->freeCollider(id.index);
}

bool PhysicsWorld::isValid(ColliderId id) const {
  return impl_->collider(id) != nullptr;
}

void PhysicsWorld::setColliderEnabled(ColliderId id, bool enabled) {
  Impl::Collider* c = impl_->collider(id);
  // This also keeps a static collider from being added to the world twice.
  if (!c || c->enabled == enabled) return;
  c->enabled = enabled;
  if (c->body != kNoSlot) {
    impl_->rebuild(c->body);
  } else if (enabled) {
    impl_->addStatic(id.index);
  } else {
    impl_->removeFromWorld(*c);
  }
}

bool PhysicsWorld::isColliderEnabled(ColliderId id) const {
  const Impl::Collider* c = impl_->collider(id);
  return c && c->enabled;
}

void PhysicsWorld::setColliderWorldPose(ColliderId id, const Pose& pose) {
  Impl::Collider* c = impl_->collider(id);
  if (!c || c->body != kNoSlot) return;
  c->pose = toBt(pose);
  c->object->setWorldTransform(c->pose);
  c->object->setInterpolationWorldTransform(c->pose);
  // Awake from now on: a collider moved onto a body at rest must still meet it (two sleeping
  // objects are never paired), and one moved once is likely to move again.
  c->object->forceActivationState(ACTIVE_TAG);
  if (c->inWorld) impl_->world.updateSingleAabb(c->object.get());
  impl_->staticRays.moved(c->object.get());
}

void PhysicsWorld::setColliderLocalPose(ColliderId id, const Pose& pose) {
  Impl::Collider* c = impl_->collider(id);
  if (!c) return;
  if (c->body == kNoSlot) return setColliderWorldPose(id, pose);
  c->pose = toBt(pose);
  if (c->object)
    impl_->syncAttached(impl_->bodies[c->body]);
  else
    impl_->rebuild(c->body);  // compound child: mass distribution changes too
}

Pose PhysicsWorld::getColliderWorldPose(ColliderId id) const {
  const Impl::Collider* c = impl_->collider(id);
  if (!c) return {};
  if (c->body == kNoSlot) return toPose(c->pose);
  // Body pose times local pose: with the body at (10, 0, 0) turned 90° about Y, a local offset of
  // (1, 0, 0) ends up at (10, 0, -1).
  return toPose(impl_->bodies[c->body].rigid->getWorldTransform() * c->pose);
}

BodyId PhysicsWorld::colliderBody(ColliderId id) const {
  const Impl::Collider* c = impl_->collider(id);
  // A stale handle and a static collider both give none; isValid tells them apart.
  return c && c->body != kNoSlot ? impl_->bodyId(c->body) : BodyId{};
}

}  // namespace tc
