#pragma once
#include <memory>
#include <memory_resource>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace tc {

class Engine;
class Collider;
class Rigidbody;
class GameObject;

/// The engine's physics: one world, stepped in every fixed step; colliders and bodies register
/// as they are enabled. After the step, dynamic bodies move their objects, then trigger and
/// contact events go to the components, once per pair, in the world's deterministic order.
class PhysicsSystem {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem();

  static PhysicsSystem* of(Engine* e);
  PhysicsWorld& world() { return world_; }

  void add(Collider& c);
  void remove(Collider& c);
  void add(Rigidbody& b);
  void remove(Rigidbody& b);
  void refreshKinematic(Rigidbody& b);

  void fixedStep();

  struct Hit {
    glm::vec3 point, normal;
    float distance;
    Collider* collider;
  };
  /// Closest solid collider along the ray within `maxDistance`, ignoring `ignore`'s colliders,
  /// among those `mask` selects (RayMask bits).
  std::optional<Hit> raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                             const Rigidbody* ignore = nullptr, uint32_t mask = RayMask::All) const;

 private:
  void registerBody(Rigidbody& b);
  void registerCollider(Collider& c);
  void syncBeforeStep();
  void syncAfterStep();
  void dispatch(const std::vector<PairEvent>& events, bool trigger);

  Engine& engine_;
  PhysicsWorld world_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Collider*> colliders_;  // moving (non-static) colliders without a body
  std::vector<Collider*> pendingColliders_;
  std::vector<Rigidbody*> pendingBodies_;
  // Colliders register whenever they wake (checkpoints, rivals' triggers): the map's nodes come
  // from a pool that takes back what unregistering frees, so a steady frame allocates nothing.
  std::pmr::unsynchronized_pool_resource serialNodes_;
  std::pmr::unordered_map<uint64_t, Collider*> bySerial_{&serialNodes_};
  uint64_t nextSerial_ = 1;
  std::vector<PairEvent> eventsCopy_;
};

}  // namespace tc
