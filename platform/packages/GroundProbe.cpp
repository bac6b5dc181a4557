#include "platform/packages/GroundProbe.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"

namespace tc {

namespace {
/// Fastest a grounded vehicle is lifted or lowered onto the road, m/s.
constexpr float kMaxCorrection = 5.0f;

// The physics ray is approximate against very large boxes (a level's ground is one box hundreds
// of metres across), off by tenths of a metre. A box hit is measured again exactly.
bool exactBoxHit(const BoxCollider& box, const glm::vec3& from, const glm::vec3& dir, float& t,
                 glm::vec3& normal) {
  const Transform& tr = box.transform();
  glm::vec3 scale = tr.lossyScale();
  glm::quat rot = tr.rotation();
  glm::vec3 centre = tr.position() + rot * (box.center * scale);
  glm::vec3 half = glm::abs(box.size * scale) * 0.5f;
  glm::quat inv = glm::inverse(rot);
  glm::vec3 o = inv * (from - centre), d = inv * dir;
  float tNear = -1e30f, tFar = 1e30f;
  int axis = -1;
  float sign = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-8f) {
      if (o[i] < -half[i] || o[i] > half[i]) return false;
      continue;
    }
    float t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
    float s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > tNear) tNear = t1, axis = i, sign = s;
    tFar = std::min(tFar, t2);
  }
  if (axis < 0 || tNear > tFar || tNear < 0) return false;
  t = tNear;
  glm::vec3 n(0.0f);
  n[axis] = sign;
  normal = glm::normalize(rot * n);
  return true;
}

/// Height of static ground under `at`, or false. A box hit that the physics ray placed above
/// the box's true surface says nothing about what lies between: the ray goes on from there, so a
/// small ramp on a huge ground box is still found.
bool groundUnder(const PhysicsSystem& ps, const glm::vec3& at, const Rigidbody* self, float& height) {
  const glm::vec3 down(0, -1, 0);
  glm::vec3 from = at + glm::vec3(0, GroundProbe::kAbove, 0);
  float bottom = at.y - GroundProbe::kSnap;
  bool found = false;
  for (int i = 0; i < 8 && from.y > bottom; ++i) {
    // Only static scenery carries a rider: other vehicles are not ground, and a rider touching
    // another still finds the road under both.
    auto hit = ps.raycast(from, down, from.y - bottom, self, RayMask::Static);
    if (!hit || !hit->collider) break;
    glm::vec3 point = hit->point, normal = hit->normal;
    const auto* box = dynamic_cast<const BoxCollider*>(hit->collider);
    float t = 0;
    bool early = false;
    if (box && exactBoxHit(*box, from, down, t, normal)) {
      early = from.y - t < point.y - 1e-3f;
      point = from + down * t;
    }
    if (normal.y >= 0.3f && (!found || point.y > height)) {
      height = point.y;
      found = true;
    }
    if (!early) break;
    from = hit->point + down * 1e-3f;
    bottom = std::max(bottom, height);
  }
  return found;
}
}  // namespace

bool GroundProbe::probe(const glm::vec3& origin, const glm::vec3& forward, float halfLength,
                        const Rigidbody* self) {
  grounded = false;
  pitch = 0;
  PhysicsSystem* ps = Engine::current() ? Engine::current()->service<PhysicsSystem>() : nullptr;
  if (!ps) return false;
  glm::vec3 f(forward.x, 0, forward.z);
  f = glm::length(f) > 1e-5f ? glm::normalize(f) : glm::vec3(0, 0, 1);
  float mid = 0, front = 0, rear = 0;
  bool hasMid = groundUnder(*ps, origin, self, mid);
  bool hasFront = halfLength > 0 && groundUnder(*ps, origin + f * halfLength, self, front);
  bool hasRear = halfLength > 0 && groundUnder(*ps, origin - f * halfLength, self, rear);
  if (!hasMid && !hasFront && !hasRear) return false;
  grounded = true;
  if (hasFront && hasRear) {
    height = 0.5f * (front + rear);
    if (hasMid) height = std::max(height, mid);
    pitch = glm::degrees(std::atan2(front - rear, 2.0f * halfLength));
  } else {
    // Over an edge: rest on whatever is under it.
    height = std::max({hasMid ? mid : -1e9f, hasFront ? front : -1e9f, hasRear ? rear : -1e9f});
  }
  return true;
}

float GroundProbe::verticalSpeed(float y, float vy, float lift, float dt, float g, float maxRise) const {
  if (!grounded || dt <= 0) return std::min(vy, maxRise);
  // One semi-implicit step adds g*dt before moving: cancel it so the body lands on the target.
  float want = (height + lift - y) / dt - g * dt;
  return std::clamp(want, -kMaxCorrection, kMaxCorrection);
}

}  // namespace tc
