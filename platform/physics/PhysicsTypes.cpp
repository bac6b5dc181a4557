/*
 * Factories that fill in a shape description for PhysicsWorld::addCollider. A factory sets the
 * kind and the fields that kind uses, leaves the others at their defaults, and stores sizes and
 * indices as given, without checking them.
 */
#include "platform/physics/PhysicsTypes.h"

#include <utility>

namespace tc {

ShapeDesc ShapeDesc::box(glm::vec3 halfExtents) {
  ShapeDesc d;
  d.kind = ShapeKind::Box;
  d.halfExtents = halfExtents;
  return d;
}

ShapeDesc ShapeDesc::sphere(float radius) {
  ShapeDesc d;
  d.kind = ShapeKind::Sphere;
  d.radius = radius;
  return d;
}

ShapeDesc ShapeDesc::capsule(float radius, float height) {
  ShapeDesc d;
  d.kind = ShapeKind::Capsule;
  d.radius = radius;
  d.height = height;
  return d;
}

ShapeDesc ShapeDesc::mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
  ShapeDesc d;
  d.kind = ShapeKind::Mesh;
  d.vertices = std::move(vertices);
  d.indices = std::move(indices);
  return d;
}

}  // namespace tc
