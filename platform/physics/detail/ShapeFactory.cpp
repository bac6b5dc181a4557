/*
 * Turns a ShapeDesc into a Bullet shape together with the data that shape points to. Input is
 * checked before anything is built, and a failed check returns a BuiltShape whose pointers are
 * null. Boxes, spheres and capsules need just the shape; meshes also fill the triangle and edge
 * data, which must outlive it.
 */
#include "platform/physics/detail/ShapeFactory.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/detail/BulletConvert.h"

namespace tc::physics_detail {
namespace {

bool positive(float v) {
  return std::isfinite(v) && v > 0.0f;
}
bool finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// Bullet keeps a margin inside boxes; small boxes need a smaller one to keep their size.
constexpr float kDefaultMargin = 0.04f;

BuiltShape buildMesh(const ShapeDesc& desc) {
  const auto& v = desc.vertices;
  const auto& idx = desc.indices;
  if (!std::all_of(v.begin(), v.end(), finite)) return {};
  // Without indices the vertices themselves are the corners, three per triangle: 6 vertices make 2
  // triangles.
  const std::size_t corners = idx.empty() ? v.size() : idx.size();
  if (corners == 0 || corners % 3 != 0) return {};
  // Has to run before the corners are read below, since that lookup does no bounds check.
  if (std::any_of(idx.begin(), idx.end(), [&](uint32_t i) { return i >= v.size(); })) return {};

  BuiltShape out;
  out.mesh = std::make_unique<btTriangleMesh>(/*use32bitIndices=*/true, /*use4componentVertices=*/false);
  auto corner = [&](std::size_t k) { return toBt(v[idx.empty() ? k : idx[k]]); };
  for (std::size_t k = 0; k < corners; k += 3) out.mesh->addTriangle(corner(k), corner(k + 1), corner(k + 2));
  auto shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), /*useQuantizedAabbCompression=*/true);
  // Without edge data a shape sliding over the seam of two flat triangles can catch on it.
  out.edgeInfo = std::make_unique<btTriangleInfoMap>();
  // Stores a pointer to the edge map in the shape, so both must be handed out together.
  btGenerateInternalEdgeInfo(shape.get(), out.edgeInfo.get());
  out.shape = std::move(shape);
  return out;
}

}  // namespace

BuiltShape buildShape(const ShapeDesc& desc) {
  BuiltShape out;
  switch (desc.kind) {
    case ShapeKind::Box: {
      const glm::vec3 h = desc.halfExtents;
      if (!positive(h.x) || !positive(h.y) || !positive(h.z)) return {};
      auto box = std::make_unique<btBoxShape>(toBt(h));
      // The margin is a fifth of the smallest half extent, capped at the default: 0.1 gives 0.02,
      // while 0.5 would give 0.1 and is cut to 0.04.
      box->setMargin(std::min(kDefaultMargin, 0.2f * std::min({h.x, h.y, h.z})));
      out.shape = std::move(box);
      return out;
    }
    case ShapeKind::Sphere:
      if (!positive(desc.radius)) return {};
      out.shape = std::make_unique<btSphereShape>(desc.radius);
      return out;
    case ShapeKind::Capsule: {
      if (!positive(desc.radius) || !std::isfinite(desc.height)) return {};
      // The description's height includes both caps, Bullet's does not: height 1.8 with radius 0.3
      // leaves 1.2. A height below the diameter gives 0, which is a sphere.
      const float cylinder = std::max(0.0f, desc.height - 2.0f * desc.radius);
      out.shape = std::make_unique<btCapsuleShape>(desc.radius, cylinder);
      return out;
    }
    case ShapeKind::Mesh:
      return buildMesh(desc);
  }
  return {};
}

}  // namespace tc::physics_detail
