#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/BulletConvert.h"
#include "platform/physics/detail/PhysicsWorldImpl.h"

namespace tc {

using namespace physics_detail;

namespace {

/// Contact points closer than this (metres) count as touching. Bullet also keeps points a
/// little apart; a small positive slack keeps resting contacts from flickering.
constexpr btScalar kTouchDistance = btScalar(0.001);

/// Closest hit on solid colliders of the selected groups, skipping one body.
struct ClosestSolidRay final : btCollisionWorld::RayResultCallback {
  uint32_t mask = RayMask::All;
  int ignoreOwner = 0;  // body slot + 1, 0 = none
  int childIndex = -1;
  btVector3 normal{0, 0, 0};

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!o->hasContactResponse()) return false;  // triggers
    if (o->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE) return false;
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
    return ignoreOwner == 0 || o->getUserIndex2() != ignoreOwner;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    // For compounds, Bullet reports the child index as the triangle index.
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

}  // namespace

void PhysicsWorld::Impl::collectPairs() {
  pairs.beginStep();
  const int manifolds = dispatcher.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    uint32_t last0 = kNoSlot, last1 = kNoSlot;
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& pt = manifold->getContactPoint(p);
      if (pt.getDistance() > kTouchDistance) continue;
      const uint32_t c0 = colliderAt(o0, pt.m_index0);
      const uint32_t c1 = colliderAt(o1, pt.m_index1);
      if (c0 == kNoSlot || c1 == kNoSlot || (c0 == last0 && c1 == last1)) continue;
      last0 = c0;
      last1 = c1;
      const Collider& a = colliders[c0];
      const Collider& b = colliders[c1];
      pairs.add(colliderId(c0), a.userData, colliderId(c1), b.userData, a.trigger || b.trigger);
    }
    // A manifold keeps old points while they stay "valid", and a point left behind deep
    // inside a trigger stays valid however far the other shape slides along its normal.
    // Where no solver needs the points, start each step from what the narrowphase finds.
    if (!dispatcher.needsResponse(o0, o1)) manifold->clearManifold();
  }
  pairs.endStep(triggerEvents, contactEvents);
}

void PhysicsWorld::step(float dt) {
  if (!(dt > 0.0f)) return;
  Impl& w = *impl_;
  // maxSubSteps 0: exactly one step of dt, no interpolation.
  w.world.stepSimulation(dt, 0);
  for (const Impl::Body& b : w.bodies) {
    if (!b.alive || b.isStatic() || !b.rigid->isActive()) continue;
    // Rays cast between steps see where bodies are now, not where the step began.
    w.world.updateSingleAabb(b.rigid.get());
    w.syncAttached(b);
  }
  w.collectPairs();
  if (w.rebuildTreesIn > 0 && --w.rebuildTreesIn == 0) w.broadphase.optimize();
}

const std::vector<TriggerEvent>& PhysicsWorld::triggerEvents() const {
  return impl_->triggerEvents;
}
const std::vector<ContactEvent>& PhysicsWorld::contactEvents() const {
  return impl_->contactEvents;
}

std::optional<RaycastHit> PhysicsWorld::raycast(glm::vec3 from, glm::vec3 to, uint32_t mask,
                                                BodyId ignore) const {
  const btVector3 a = toBt(from), b = toBt(to);
  if ((b - a).length2() <= btScalar(0)) return std::nullopt;
  ClosestSolidRay ray;
  ray.mask = mask;
  if (impl_->body(ignore)) ray.ignoreOwner = static_cast<int>(ignore.index) + 1;
  // Rays at static scenery alone (the ground probes) go by the scenery's own grid.
  if (mask != RayMask::Static || !impl_->staticRays.rayTest(impl_->world, a, b, ray))
    impl_->world.rayTest(a, b, ray);
  if (!ray.hasHit()) return std::nullopt;

  const uint32_t slot = impl_->colliderAt(ray.m_collisionObject, ray.childIndex);
  if (slot == kNoSlot) return std::nullopt;
  const Impl::Collider& c = impl_->colliders[slot];
  RaycastHit hit;
  hit.fraction = static_cast<float>(ray.m_closestHitFraction);
  hit.point = toGlm(a.lerp(b, ray.m_closestHitFraction));
  hit.normal = toGlm(ray.normal.length2() > 0 ? ray.normal.normalized() : ray.normal);
  hit.userData = c.userData;
  hit.collider = impl_->colliderId(slot);
  if (c.body != kNoSlot) hit.body = impl_->bodyId(c.body);
  return hit;
}

}  // namespace tc
