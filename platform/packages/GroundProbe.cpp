#include "platform/packages/GroundProbe.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsSystem.h"

namespace tc {

namespace {
/// Fastest a grounded vehicle is lifted or lowered onto the road, m/s.
constexpr float kMaxCorrection = 5.0f;
}  // namespace

bool GroundProbe::probe(const glm::vec3& origin) {
  grounded = false;
  PhysicsSystem* ps = Engine::current() ? Engine::current()->service<PhysicsSystem>() : nullptr;
  if (!ps) return false;
  glm::vec3 from = origin + glm::vec3(0, kAbove, 0);
  glm::vec3 to = origin - glm::vec3(0, kSnap, 0);
  auto hit = ps->world().raycast(from, to, RayMask::Static);
  if (!hit || hit->normal.y < 0.3f) return false;
  grounded = true;
  height = hit->point.y;
  normal = hit->normal;
  return true;
}

float GroundProbe::verticalSpeed(float y, float vy, float lift, float dt, float g, float maxRise) const {
  if (!grounded || dt <= 0) return std::min(vy, maxRise);
  // One semi-implicit step adds g*dt before moving: cancel it so the body lands on the target.
  float want = (height + lift - y) / dt - g * dt;
  return std::clamp(want, -kMaxCorrection, kMaxCorrection);
}

}  // namespace tc
