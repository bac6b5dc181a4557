/*
 * Answers world-space queries from parent-relative values by recursing up to the root, keeping
 * matrices and rotations in mutable caches. A recomputed world matrix or rotation takes a fresh
 * number from one shared counter, and a child compares its parent's number with the one it last
 * used. The world setters convert into the parent's frame and write only the local values.
 */
#include "platform/core/Transform.h"

#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"

namespace tc {

Transform* Transform::parent() const {
  GameObject* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}

namespace {
// Compares bytes, not values: a NaN with the same bits matches, while 0.0 and -0.0 differ. The ==
// operator would decide both cases the other way.
template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

bool Transform::refreshLocal() const {
  if (localValid_ && sameBits(memoPosition_, localPosition) && sameBits(memoRotation_, localRotation) &&
      sameBits(memoScale_, localScale))
    return false;
  memoPosition_ = localPosition;
  memoRotation_ = localRotation;
  memoScale_ = localScale;
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
  m *= glm::mat4_cast(localRotation);
  local_ = glm::scale(m, localScale);
  localValid_ = true;
  return true;
}

const glm::mat4& Transform::cachedWorld() const {
  const Transform* p = parent();
  const bool localChanged = refreshLocal();
  // The parent is brought up to date before its stamp is read, because this call may give it a new
  // one.
  const glm::mat4* parentWorld = p ? &p->cachedWorld() : nullptr;
  const uint64_t parentStamp = p ? p->stamp_ : 0;
  if (!localChanged && worldValid_ && p == worldParent_ && parentStamp == worldParentStamp_) return world_;
  world_ = parentWorld ? *parentWorld * local_ : local_;
  worldValid_ = true;
  worldParent_ = p;
  worldParentStamp_ = parentStamp;
  // Incremented before use, so no computed matrix carries 0, the value that stands for having no
  // parent.
  stamp_ = ++stamps_;
  return world_;
}

glm::mat4 Transform::localMatrix() const {
  refreshLocal();
  return local_;
}

glm::mat4 Transform::worldMatrix() const {
  return cachedWorld();
}

glm::vec3 Transform::position() const {
  const Transform* p = parent();
  // Only the parent's matrix is needed, since an object's own rotation and scale do not move its
  // origin.
  return p ? glm::vec3(p->cachedWorld() * glm::vec4(localPosition, 1.0f)) : localPosition;
}

void Transform::setPosition(const glm::vec3& world) {
  const Transform* p = parent();
  // Needs an invertible parent matrix, so no ancestor may have a zero scale. With a parent at (10,
  // 0, 0) scaled by 2, world (14, 0, 0) becomes local (2, 0, 0).
  localPosition = p ? glm::vec3(glm::inverse(p->cachedWorld()) * glm::vec4(world, 1.0f)) : world;
}

// Works like cachedWorld but with a stamp of its own, so moving or scaling a parent leaves the
// rotations below it valid.
const glm::quat& Transform::cachedRotation() const {
  const Transform* p = parent();
  const glm::quat* parentRotation = p ? &p->cachedRotation() : nullptr;
  const uint64_t parentStamp = p ? p->rotationStamp_ : 0;
  if (rotationValid_ && sameBits(memoRotationLocal_, localRotation) && p == rotationParent_ &&
      parentStamp == rotationParentStamp_)
    return rotation_;
  rotation_ = parentRotation ? glm::normalize(*parentRotation * localRotation) : localRotation;
  memoRotationLocal_ = localRotation;
  rotationValid_ = true;
  rotationParent_ = p;
  rotationParentStamp_ = parentStamp;
  rotationStamp_ = ++stamps_;
  return rotation_;
}

glm::quat Transform::rotation() const {
  return cachedRotation();
}

void Transform::setRotation(const glm::quat& world) {
  const Transform* p = parent();
  // World is parent * local, so the parent's inverse goes on the left.
  localRotation = p ? glm::normalize(glm::inverse(p->rotation()) * world) : glm::normalize(world);
}

// Multiplies the scales per component and ignores rotations between levels, so it is approximate
// for a rotated child of an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? p->lossyScale() * localScale : localScale;
}

glm::quat Transform::fromEuler(const glm::vec3& d) {
  glm::vec3 r = glm::radians(d);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // The rightmost factor acts first; toEuler relies on this exact order.
  return glm::normalize(qy * qx * qz);
}

namespace {
float wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which must become 0. An
  // ordinary case such as -90 is already 270 here.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}
}  // namespace

glm::vec3 Transform::toEuler(const glm::quat& qIn) {
  glm::quat q = glm::normalize(qIn);
  // Inverse of Y * X * Z composition.
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]; row-major element (r, c) = m[c][r]
  float sx = -m[2][1];  // -(r1, c2)
  // Rounding can push the sine slightly past 1, where asin would return NaN.
  sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Near a pitch of 90 degrees yaw and roll turn about the same axis, so only their combination
    // can be recovered. Roll is set to 0 and yaw takes it all: (90, 30, 10) comes back as about
    // (90, 20, 0).
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

glm::vec3 Transform::eulerAngles() const {
  return toEuler(rotation());
}
glm::vec3 Transform::localEulerAngles() const {
  return toEuler(localRotation);
}
void Transform::setEulerAngles(const glm::vec3& d) {
  setRotation(fromEuler(d));
}
void Transform::setLocalEulerAngles(const glm::vec3& d) {
  localRotation = fromEuler(d);
}

glm::vec3 Transform::forward() const {
  return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::right() const {
  return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
  return rotation() * glm::vec3(0, 1, 0);
}

glm::quat Transform::lookRotation(const glm::vec3& dirIn, const glm::vec3& upIn) {
  float len = glm::length(dirIn);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  glm::vec3 f = dirIn / len;
  glm::vec3 r = glm::cross(upIn, f);
  // When up is parallel to the direction the cross product vanishes, so Z stands in for it, and X
  // is taken as right if that is parallel too. Looking along +Y with the default up gives right =
  // (-1, 0, 0).
  if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0, 0, 1), f);
  if (glm::length(r) < 1e-6f) r = glm::vec3(1, 0, 0);
  r = glm::normalize(r);
  // Up is rebuilt perpendicular to the other two axes; the caller's up only settles the roll.
  glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

void Transform::lookAt(const glm::vec3& p, const glm::vec3& up) {
  glm::vec3 dir = p - position();
  // A target at the object's own position keeps the current rotation, where lookRotation would
  // return identity.
  if (glm::length(dir) < 1e-6f) return;
  setRotation(lookRotation(dir, up));
}

void Transform::rotateLocal(const glm::vec3& d) {
  // The turn is multiplied on the right to act about the object's own axes; rotateAround
  // multiplies on the left for a world axis.
  localRotation = glm::normalize(localRotation * fromEuler(d));
}

void Transform::rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
  // The axis may have any length except zero, which cannot be normalized.
  glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

}  // namespace tc
