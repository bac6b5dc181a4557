#pragma once

// Builds Bullet shapes from ShapeDesc. Internal to platform/physics.

#include <memory>

#include "platform/physics/PhysicsTypes.h"

class btCollisionShape;
class btTriangleMesh;
struct btTriangleInfoMap;

namespace tc::physics_detail {

/// Members in lifetime order: the shape points into the others.
struct BuiltShape {
  std::unique_ptr<btTriangleInfoMap> edgeInfo;  // mesh: smooths contacts on inner edges
  std::unique_ptr<btTriangleMesh> mesh;         // mesh: the triangles
  std::unique_ptr<btCollisionShape> shape;
};

/// Returns an empty shape for invalid input: non-positive or non-finite sizes, a mesh
/// without triangles, indices out of range or not a multiple of three.
BuiltShape buildShape(const ShapeDesc& desc);

}  // namespace tc::physics_detail
