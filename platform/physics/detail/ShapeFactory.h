#pragma once

// Builds Bullet shapes from ShapeDesc. Internal to platform/physics.

#include <memory>

#include "platform/physics/PhysicsTypes.h"

class btCollisionShape;
class btTriangleMesh;

namespace tc::physics_detail {

struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;  // triangle data a mesh shape points into
};

/// Returns an empty shape for invalid input: non-positive or non-finite sizes, a mesh
/// without triangles, indices out of range or not a multiple of three.
BuiltShape buildShape(const ShapeDesc& desc);

}  // namespace tc::physics_detail
