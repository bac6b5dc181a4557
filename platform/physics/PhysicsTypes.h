#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace tc {

/// Handle of a rigid body in a PhysicsWorld. Default-constructed means "no body".
/// Handles of destroyed bodies never compare equal to later ones (slot + generation).
struct BodyId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = no body
  explicit operator bool() const { return generation != 0; }
  auto operator<=>(const BodyId&) const = default;
};

/// Handle of a collider in a PhysicsWorld; same rules as BodyId.
struct ColliderId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = no collider
  explicit operator bool() const { return generation != 0; }
  auto operator<=>(const ColliderId&) const = default;
};

/// Position (metres) and orientation.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct BodyDesc {
  Pose pose;
  /// Kilograms; 0 makes a static body (never moved by the simulation).
  float mass = 1.0f;
  /// Moved only by setPose/moveKinematic; pushes dynamic bodies, ignores forces and gravity.
  bool kinematic = false;
  /// Angular factor 0: contacts and torques never rotate the body.
  bool freezeRotation = false;
  /// Fractions of velocity lost per second, 0..1.
  float linearDamping = 0.0f;
  float angularDamping = 0.0f;
  /// Coulomb friction of the body's colliders. Colliders without a body have friction 1,
  /// so against the ground a body gets its own friction.
  float friction = 0.5f;
};

enum class ShapeKind : uint8_t { Box, Sphere, Capsule, Mesh };

/// Collision shape in the collider's local frame. Build with the named constructors.
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 halfExtents{0.5f};  // box, metres
  float radius = 0.5f;          // sphere, capsule
  float height = 2.0f;          // capsule: tip to tip along local Y, at least 2 * radius
  /// Mesh: vertices; with `indices` empty every three vertices form one triangle.
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;  // mesh: three per triangle

  static ShapeDesc box(glm::vec3 halfExtents);
  static ShapeDesc sphere(float radius);
  static ShapeDesc capsule(float radius, float height);
  /// Triangle mesh; allowed only on colliders without a body or on bodies of mass 0.
  static ShapeDesc mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices = {});
};

enum class PairEventType : uint8_t { Enter, Exit };

/// A pair of colliders that started or stopped touching during the last step.
/// colliderA < colliderB; the user data are the values given to addCollider.
struct PairEvent {
  PairEventType type = PairEventType::Enter;
  uint64_t userDataA = 0;
  uint64_t userDataB = 0;
  ColliderId colliderA;
  ColliderId colliderB;
};
using TriggerEvent = PairEvent;
using ContactEvent = PairEvent;

/// Which colliders a raycast may hit (bit mask).
namespace RayMask {
inline constexpr uint32_t Static = 1;  // colliders without a body, bodies of mass 0
inline constexpr uint32_t Bodies = 2;  // colliders of dynamic and kinematic bodies
inline constexpr uint32_t All = Static | Bodies;
}  // namespace RayMask

struct RaycastHit {
  glm::vec3 point{0.0f};   // world, metres
  glm::vec3 normal{0.0f};  // world, unit length, facing the ray's origin
  float fraction = 0.0f;   // 0 at `from`, 1 at `to`
  uint64_t userData = 0;
  ColliderId collider;
  BodyId body;  // none for colliders without a body
};

}  // namespace tc
