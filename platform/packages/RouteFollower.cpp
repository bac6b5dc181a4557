/*
 * Moves an object along a curve through waypoints, one frame at a time. start() puts it on
 * waypoint `current`, and update() does nothing until that has run. Each update settles the speed,
 * lets advance() move the place on the curve by that many metres, then reads the position from
 * point() and the heading from tangent(). They share `current` and u_, the segment and the place
 * within it, so the two have to change together.
 */
#include "platform/packages/RouteFollower.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tc {

namespace {
/// Longest piece of the curve stepped with one derivative, metres.
constexpr float kSubStep = 0.25f;
}  // namespace

int RouteFollower::count() const {
  return path ? static_cast<int>(path->childCount()) : 0;
}

// Wraps negative indices too on a loop: with 5 waypoints, -1 % 5 is -1 and becomes 4. Needs at
// least one waypoint, which start() and update() check first.
glm::vec3 RouteFollower::waypoint(int i) const {
  int n = count();
  if (loop) {
    i %= n;
    if (i < 0) i += n;
  } else {
    i = std::clamp(i, 0, n - 1);
  }
  return path->child(static_cast<size_t>(i))->transform().position();
}

// Open routes mirror the end points so the curve leaves the first and reaches the last waypoint
// heading along the first and last legs.
glm::vec3 RouteFollower::point(float u) const {
  int n = count();
  glm::vec3 p1 = waypoint(current), p2 = waypoint(current + 1);
  glm::vec3 p0 = (!loop && current == 0) ? 2.0f * p1 - p2 : waypoint(current - 1);
  glm::vec3 p3 = (!loop && current + 2 >= n) ? 2.0f * p2 - p1 : waypoint(current + 2);
  float u2 = u * u, u3 = u2 * u;
  return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

glm::vec3 RouteFollower::tangent(float u) const {
  int n = count();
  glm::vec3 p1 = waypoint(current), p2 = waypoint(current + 1);
  glm::vec3 p0 = (!loop && current == 0) ? 2.0f * p1 - p2 : waypoint(current - 1);
  glm::vec3 p3 = (!loop && current + 2 >= n) ? 2.0f * p2 - p1 : waypoint(current + 2);
  return 0.5f * ((p2 - p0) + 2.0f * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u +
                 3.0f * (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u * u);
}

void RouteFollower::pause(float seconds) {
  paused_ = true;
  speed_ = 0;
  // -1 stands for no timed end: update() then leaves the pause alone until resume() is called.
  resumeAt_ = seconds > 0 ? Time::time() + seconds : -1;
}

void RouteFollower::resume() {
  paused_ = false;
  resumeAt_ = -1;
  if (acceleration <= 0) speed_ = speed;
}

void RouteFollower::start() {
  int n = count();
  if (n == 0) return;
  current = std::clamp(current, 0, n - 1);
  u_ = 0;
  transform().setPosition(waypoint(current));
  if (n > 1 && (loop || current + 1 < n)) {
    glm::vec3 t = tangent(0);
    t.y = 0;
    if (glm::length(t) > 1e-4f) transform().setRotation(Transform::lookRotation(t));
  }
  if (!loop && current + 1 >= n) finished_ = true;
  if (!paused_) speed_ = speed;
  placed_ = true;
}

bool RouteFollower::advance(float distance) {
  int n = count();
  // The tangent's length changes along the curve, so a long step is cut up and the rate read
  // afresh for each piece: 0.6 m gives 3 pieces of 0.2 m.
  int pieces = std::max(1, static_cast<int>(std::ceil(distance / kSubStep)));
  float piece = distance / static_cast<float>(pieces);
  for (int i = 0; i < pieces; ++i) {
    float rate = glm::length(tangent(u_));
    // A segment between two waypoints at the same spot has no length: skip it.
    u_ += rate > 1e-4f ? piece / rate : 1.0f;
    while (u_ >= 1.0f) {
      // This segment ends at the last waypoint. `current` stays on it with u_ at 1, where point()
      // gives that last waypoint.
      if (!loop && current + 2 >= n) {
        u_ = 1.0f;
        return false;
      }
      u_ -= 1.0f;
      current = (current + 1) % n;
    }
  }
  return true;
}

void RouteFollower::update() {
  if (paused_ && resumeAt_ >= 0 && Time::time() >= resumeAt_) resume();
  int n = count();
  if (!placed_ || paused_ || finished_ || n < 2) return;
  float dt = static_cast<float>(Time::deltaTime());
  if (dt <= 0) return;
  speed_ = acceleration > 0 ? std::min(speed, speed_ + acceleration * dt) : speed;
  if (!advance(speed_ * dt)) finished_ = true;
  Transform& t = transform();
  t.setPosition(point(u_));
  glm::vec3 dir = tangent(u_);
  dir.y = 0;
  if (glm::length(dir) < 1e-4f) return;
  glm::quat want = Transform::lookRotation(dir);
  // Covers a share of the remaining angle: a turnRate of 8 at 0.02 s gives 0.16. The cap at 1
  // keeps a long frame from swinging past the target.
  t.setRotation(turnRate > 0 ? glm::slerp(t.rotation(), want, std::min(1.0f, turnRate * dt)) : want);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(RouteFollower, {
  c.field("path", &RouteFollower::path)
      .field("speed", &RouteFollower::speed)
      .field("turnRate", &RouteFollower::turnRate)
      .field("acceleration", &RouteFollower::acceleration)
      .field("loop", &RouteFollower::loop)
      .field("current", &RouteFollower::current);
  c.op("pause", &RouteFollower::pause).op("resume", &RouteFollower::resume);
})
