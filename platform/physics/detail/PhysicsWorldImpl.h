#pragma once

// State behind PhysicsWorld. Internal to platform/physics.
//
// Mapping onto Bullet: every body is one btRigidBody whose compound shape holds its solid,
// convex colliders (a lone collider at the body's origin is the body's shape itself).
// Triggers and meshes are separate collision objects: attached ones follow their body's
// pose. Collision objects carry our slots: user index = collider slot (-1 for a body's
// rigid body), user index 2 = body slot + 1 (0 without a body). Every collider's shape
// carries its collider slot as its user index.

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/PairTracker.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/StaticRayIndex.h"

namespace tc {

namespace physics_detail {

/// Broadphase groups. Static colliders never pair with each other; static triggers are also in
/// their own group, the only static colliders that a moving trigger pairs with.
inline constexpr int kGroupStatic = 1;
inline constexpr int kGroupMoving = 2;
inline constexpr int kGroupStaticTrigger = 4;
static_assert(kGroupStatic == static_cast<int>(RayMask::Static) &&
              kGroupMoving == static_cast<int>(RayMask::Bodies));

/// Group test plus: colliders of the same body never pair.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

inline constexpr uint32_t kNoSlot = UINT32_MAX;
/// Activation state of static objects: asleep, so the world does not recompute their bounds
/// every step. Pairs with a moving body are still looked at, since the moving side is awake.
inline constexpr int kStaticState = ISLAND_SLEEPING;

/// Convex shape against a mesh triangle. A box or capsule gets one point per triangle and step,
/// so a body free to turn would land on a mesh on one corner and spin; probing around that
/// point finds the rest of the face at once. The probes cost several times the plain test, and
/// only a dynamic body whose rotation is free can spin: triggers, kinematic objects and
/// rotation-locked bodies get the plain test.
struct MeshContactFunc final : btCollisionAlgorithmCreateFunc {
  explicit MeshContactFunc(btConvexPenetrationDepthSolver* solver);
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1) override;
  btConvexConvexAlgorithm::CreateFunc plain;
  btConvexConvexAlgorithm::CreateFunc probing;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  struct Body {
    uint32_t generation = 1;
    bool alive = false;
    std::unique_ptr<btRigidBody> rigid;
    std::unique_ptr<btCompoundShape> compound;
    float mass = 0.0f;
    bool kinematic = false;
    bool freezeRotation = false;
    float friction = 0.5f;
    std::vector<uint32_t> colliders;  // collider slots in the order they were added
    bool isStatic() const { return mass <= 0.0f && !kinematic; }
  };

  struct Collider {
    uint32_t generation = 1;
    bool alive = false;
    uint32_t body = physics_detail::kNoSlot;
    bool trigger = false;
    bool enabled = true;
    uint64_t userData = 0;
    btTransform pose = btTransform::getIdentity();  // relative to the body, or world
    // In lifetime order: each points into the ones above it.
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> shape;
    /// Own collision object; null for solid convex colliders of a body (compound children).
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
  };

  Impl();
  ~Impl();

  Body* body(BodyId id);
  const Body* body(BodyId id) const;
  Collider* collider(ColliderId id);
  const Collider* collider(ColliderId id) const;
  ColliderId colliderId(uint32_t slot) const { return {slot, colliders[slot].generation}; }
  BodyId bodyId(uint32_t slot) const { return {slot, bodies[slot].generation}; }

  /// Removes the body and its attached objects from the world, rebuilds compound, mass,
  /// flags and groups from the current state, and adds back what is enabled.
  void rebuild(uint32_t bodySlot);
  /// Moves the body's own collision objects to body pose * local pose.
  void syncAttached(const Body& b);
  void addStatic(uint32_t colliderSlot);
  void removeFromWorld(Collider& c);
  /// Collider slot of a contact or ray hit on `object` (child index for compounds), or kNoSlot.
  uint32_t colliderAt(const btCollisionObject* object, int childIndex) const;
  void collectPairs();
  /// Steps until the broadphase trees are rebuilt whole (0: none due). Static scenery joins its
  /// tree a proxy at a time; after a level's worth of it the tree is rebuilt for the rays and
  /// pair searches of the steps that follow.
  int rebuildTreesIn = 0;

  uint32_t allocBody();
  uint32_t allocCollider();
  void freeCollider(uint32_t slot);

  btDefaultCollisionConfiguration config;
  btGjkEpaPenetrationDepthSolver penetrationSolver;
  physics_detail::MeshContactFunc meshContacts{&penetrationSolver};  // convex vs mesh triangle
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  physics_detail::PairFilter filter;
  /// For rays at static scenery alone; told whenever static objects come, go or move.
  physics_detail::StaticRayIndex staticRays;
  btEmptyShape emptyShape;  // shape of bodies without solid colliders

  std::vector<Body> bodies;
  std::vector<uint32_t> freeBodies;
  std::vector<Collider> colliders;
  std::vector<uint32_t> freeColliders;

  PairTracker pairs;
  std::vector<PairEvent> triggerEvents;
  std::vector<PairEvent> contactEvents;
};

}  // namespace tc
