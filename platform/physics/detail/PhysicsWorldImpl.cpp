#include "platform/physics/detail/PhysicsWorldImpl.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

namespace tc {

using namespace physics_detail;

namespace {

/// Bullet calls this for contacts of objects flagged CF_CUSTOM_MATERIAL_CALLBACK (our
/// meshes); it bends contact normals on inner mesh edges to the face normal.
bool adjustMeshEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                     const btCollisionObjectWrapper* w1, int part1, int index1) {
  // Each call returns at once unless its first wrapper is a mesh triangle.
  btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
  // The mesh may be on either side of the pair, so the second call swaps the wrappers together
  // with their part and triangle index.
  btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
  return true;
}

// Compares the basis element by element within 1e-6 and the squared offset with 1e-12, which is
// also a distance of 1e-6.
bool nearIdentity(const btTransform& t) {
  const btMatrix3x3& m = t.getBasis();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (btFabs(m[i][j] - (i == j ? 1 : 0)) > btScalar(1e-6)) return false;
  return t.getOrigin().length2() < btScalar(1e-12);
}

/// Whether contacts can turn this object: a dynamic body that answers contacts and whose
/// rotation is not locked.
bool canSpin(const btCollisionObject* o) {
  // upcast gives null for plain collision objects, so separate trigger and mesh objects count as
  // unable to spin.
  const btRigidBody* rb = btRigidBody::upcast(o);
  return rb && o->hasContactResponse() && !rb->isStaticOrKinematicObject() &&
         !rb->getAngularFactor().fuzzyZero();
}

}  // namespace

MeshContactFunc::MeshContactFunc(btConvexPenetrationDepthSolver* solver) : plain(solver), probing(solver) {
  // With zero iterations the algorithm adds no probes around the first contact point.
  plain.m_numPerturbationIterations = 0;
  plain.m_minimumPointsPerturbationThreshold = 0;
  // Probes run while the manifold holds fewer points than the threshold: with 0 to 2 contacts they
  // are tried, with 3 they are skipped.
  probing.m_numPerturbationIterations = 3;
  probing.m_minimumPointsPerturbationThreshold = 3;
}

btCollisionAlgorithm* MeshContactFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                const btCollisionObjectWrapper* body0,
                                                                const btCollisionObjectWrapper* body1) {
  // Bullet makes this per triangle and step, so the choice follows the body's current state.
  const bool spin = canSpin(body0->getCollisionObject()) || canSpin(body1->getCollisionObject());
  return (spin ? probing : plain).CreateCollisionAlgorithm(ci, body0, body1);
}

// Each side's group must be in the other's mask. A moving trigger (group 2, mask 2|4 = 6) meets a
// static trigger (group 1|4 = 5, mask 2) because 2&2 and 5&6 are both non-zero; a plain static
// collider (group 1) fails on 1&6 = 0.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  // Owner 0 means no body, so two such objects are not taken for parts of one body. Equal non-zero
  // owners are the same body and are rejected.
  const int owner0 = static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserIndex2();
  const int owner1 = static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserIndex2();
  return owner0 == 0 || owner0 != owner1;
}

PhysicsWorld::Impl::Impl() {
  // Process-wide in Bullet; only objects that ask for it (our meshes) are affected.
  gContactAddedCallback = adjustMeshEdges;
  for (int convex : {BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}) {
    dispatcher.registerCollisionCreateFunc(convex, TRIANGLE_SHAPE_PROXYTYPE, &meshContacts);
    dispatcher.registerCollisionCreateFunc(TRIANGLE_SHAPE_PROXYTYPE, convex, &meshContacts);
  }
  world.setGravity(btVector3(0, btScalar(-9.81), 0));
  // Bullet would recompute every object's bounds each step, the static scenery's too, and so
  // keep the scenery in the broadphase's tree of moving things. Static objects sleep instead (see
  // kStaticState) and get new bounds only when moved by hand.
  world.setForceUpdateAllAabbs(false);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  pairs.reserve(256);
  triggerEvents.reserve(64);
  contactEvents.reserve(64);
}

PhysicsWorld::Impl::~Impl() {
  // Bodies and colliders die before the world: take them out first.
  for (auto& c : colliders)
    if (c.alive) removeFromWorld(c);
  for (auto& b : bodies)
    if (b.alive && b.rigid->isInWorld()) world.removeRigidBody(b.rigid.get());
}

// The pointer goes into a vector that allocBody may grow, so don't keep it across an allocation.
// An empty id, an index out of range, a dead slot or another generation gives null.
PhysicsWorld::Impl::Body* PhysicsWorld::Impl::body(BodyId id) {
  if (!id || id.index >= bodies.size()) return nullptr;
  Body& b = bodies[id.index];
  return b.alive && b.generation == id.generation ? &b : nullptr;
}

const PhysicsWorld::Impl::Body* PhysicsWorld::Impl::body(BodyId id) const {
  return const_cast<Impl*>(this)->body(id);
}

PhysicsWorld::Impl::Collider* PhysicsWorld::Impl::collider(ColliderId id) {
  if (!id || id.index >= colliders.size()) return nullptr;
  Collider& c = colliders[id.index];
  return c.alive && c.generation == id.generation ? &c : nullptr;
}

const PhysicsWorld::Impl::Collider* PhysicsWorld::Impl::collider(ColliderId id) const {
  return const_cast<Impl*>(this)->collider(id);
}

// Reuses the slot freed last, or appends one. Appending can move the vector and invalidate Body
// references, and the caller still has to fill the slot and mark it alive.
uint32_t PhysicsWorld::Impl::allocBody() {
  if (freeBodies.empty()) {
    bodies.emplace_back();
    return static_cast<uint32_t>(bodies.size() - 1);
  }
  const uint32_t slot = freeBodies.back();
  freeBodies.pop_back();
  return slot;
}

uint32_t PhysicsWorld::Impl::allocCollider() {
  if (freeColliders.empty()) {
    colliders.emplace_back();
    return static_cast<uint32_t>(colliders.size() - 1);
  }
  const uint32_t slot = freeColliders.back();
  freeColliders.pop_back();
  return slot;
}

// Raises the generation so that ids to the old collider stop matching: 7 becomes 8, and UINT32_MAX
// wraps to 1, skipping 0. The owning body's collider list and compound are left as they are, so
// the caller must deal with both.
void PhysicsWorld::Impl::freeCollider(uint32_t slot) {
  Collider& c = colliders[slot];
  // Must come before the reset below, which destroys the object the world still points to.
  removeFromWorld(c);
  const uint32_t generation = c.generation + 1 == 0 ? 1 : c.generation + 1;
  c = Collider{};
  c.generation = generation;
  freeColliders.push_back(slot);
}

void PhysicsWorld::Impl::removeFromWorld(Collider& c) {
  if (c.object && c.inWorld) {
    world.removeCollisionObject(c.object.get());
    staticRays.invalidate();
  }
  c.inWorld = false;
}

void PhysicsWorld::Impl::addStatic(uint32_t slot) {
  Collider& c = colliders[slot];
  btCollisionObject& o = *c.object;
  int flags = o.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  flags |= btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  o.setWorldTransform(c.pose);
  o.setInterpolationWorldTransform(c.pose);
  o.setUserIndex(static_cast<int>(slot));
  o.setUserIndex2(0);
  o.forceActivationState(kStaticState);
  // Sleeping, it moves to the tree of things at rest within two steps: rebuild after that.
  rebuildTreesIn = 3;
  world.addCollisionObject(&o, c.trigger ? kGroupStatic | kGroupStaticTrigger : kGroupStatic, kGroupMoving);
  staticRays.invalidate();
  c.inWorld = true;
}

void PhysicsWorld::Impl::syncAttached(const Body& b) {
  const btTransform& t = b.rigid->getWorldTransform();
  for (uint32_t slot : b.colliders) {
    Collider& c = colliders[slot];
    if (!c.object || !c.inWorld) continue;
    // The local pose applies first, then the body's: an unrotated body at (10, 0, 0) with a local
    // offset of (0, 1, 0) puts the object at (10, 1, 0).
    const btTransform world_ = t * c.pose;
    c.object->setWorldTransform(world_);
    c.object->setInterpolationWorldTransform(world_);
    // The broadphase keeps its own bounds; without this, queries before the next step would look
    // for the object at its old place.
    world.updateSingleAabb(c.object.get());
  }
}

void PhysicsWorld::Impl::rebuild(uint32_t slot) {
  Body& b = bodies[slot];
  btRigidBody& rb = *b.rigid;
  // It may be static, or stop or start being so.
  staticRays.invalidate();
  if (rb.isInWorld()) world.removeRigidBody(&rb);
  for (uint32_t cs : b.colliders) removeFromWorld(colliders[cs]);

  while (b.compound->getNumChildShapes() > 0)
    b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
  for (uint32_t cs : b.colliders) {
    Collider& c = colliders[cs];
    if (c.enabled && !c.object) b.compound->addChildShape(c.pose, c.shape.get());
  }
  const int children = b.compound->getNumChildShapes();
  const bool solid = children > 0;
  // A lone child at the body's origin is used as the body's shape: Bullet's compound
  // pairs cost more and allocate whenever a new pair forms.
  btCollisionShape* shape = &emptyShape;
  if (children == 1 && nearIdentity(b.compound->getChildTransform(0)))
    shape = b.compound->getChildShape(0);
  else if (solid)
    shape = b.compound.get();
  rb.setCollisionShape(shape);

  const bool isStatic = b.isStatic();
  const bool moving = !isStatic;
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.kinematic || isStatic) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    flags |= b.kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  } else {
    btVector3 inertia(0, 0, 0);
    if (solid)
      shape->calculateLocalInertia(b.mass, inertia);
    else
      inertia.setValue(b.mass * 0.1f, b.mass * 0.1f, b.mass * 0.1f);  // a 0.5 m sphere
    rb.setMassProps(b.mass, inertia);
  }
  rb.setCollisionFlags(flags);
  rb.updateInertiaTensor();
  rb.setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
  rb.forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : isStatic ? kStaticState : ACTIVE_TAG);
  rb.setDeactivationTime(0);

  const int group = moving ? kGroupMoving : kGroupStatic;
  const int mask = moving ? (kGroupStatic | kGroupMoving) : kGroupMoving;
  world.addRigidBody(&rb, group, solid ? mask : 0);

  const btTransform& t = rb.getWorldTransform();
  for (uint32_t cs : b.colliders) {
    Collider& c = colliders[cs];
    if (!c.object || !c.enabled) continue;
    btCollisionObject& o = *c.object;
    int oflags = o.getCollisionFlags() &
                 ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
    oflags |= moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) oflags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(oflags);
    o.setFriction(b.friction);
    o.setWorldTransform(t * c.pose);
    o.setInterpolationWorldTransform(t * c.pose);
    o.setUserIndex(static_cast<int>(cs));
    o.setUserIndex2(static_cast<int>(slot) + 1);
    // Attached objects follow their body: Bullet must not put them to sleep.
    o.forceActivationState(moving ? DISABLE_DEACTIVATION : kStaticState);
    // A moving trigger meets moving colliders and static triggers, never the static world.
    world.addCollisionObject(&o, group, c.trigger && moving ? kGroupMoving | kGroupStaticTrigger : mask);
    c.inWorld = true;
  }
}

// Tries the object's own slot first, then a shape used directly, then the compound child. An empty
// shape has index -1 and gives kNoSlot, as does a child index out of range.
uint32_t PhysicsWorld::Impl::colliderAt(const btCollisionObject* object, int childIndex) const {
  const int own = object->getUserIndex();
  if (own >= 0) return static_cast<uint32_t>(own);
  const btCollisionShape* shape = object->getCollisionShape();
  if (!shape->isCompound())
    return shape->getUserIndex() >= 0 ? static_cast<uint32_t>(shape->getUserIndex()) : kNoSlot;
  const auto* compound = static_cast<const btCompoundShape*>(shape);
  if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return kNoSlot;
  return static_cast<uint32_t>(compound->getChildShape(childIndex)->getUserIndex());
}

}  // namespace tc
