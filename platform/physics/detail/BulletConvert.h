#pragma once

// Conversions between our maths types and Bullet's. Internal to platform/physics.

#include <LinearMath/btTransform.h>

#include "platform/physics/PhysicsTypes.h"

namespace tc::physics_detail {

inline btVector3 toBt(glm::vec3 v) {
  return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 toGlm(const btVector3& v) {
  return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion toBt(const glm::quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat toGlm(const btQuaternion& q) {
  return glm::quat(q.w(), q.x(), q.y(), q.z());
}

/// Normalises the rotation: callers may pass quaternions that drifted from unit length.
inline btTransform toBt(const Pose& p) {
  btQuaternion q = toBt(p.rotation);
  const btScalar len2 = q.length2();
  q = len2 > btScalar(1e-12) ? q / btSqrt(len2) : btQuaternion::getIdentity();
  return btTransform(q, toBt(p.position));
}
inline Pose toPose(const btTransform& t) {
  return Pose{toGlm(t.getOrigin()), toGlm(t.getRotation())};
}

}  // namespace tc::physics_detail
