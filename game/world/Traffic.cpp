/*
 * Makes a vehicle yield by counting the colliders in its trigger that carry a tag it stops for.
 * Entering pauses the route follower and the wheels; leaving starts a delayed chain that turns the
 * wheels on and then tries the route. The count, not the timers, decides whether the vehicle may
 * drive.
 */
#include "game/world/Traffic.h"

#include <vector>

#include "game/world/AutoMoveAndRotate.h"
#include "game/world/LevelRun.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/packages/RouteFollower.h"
#include "platform/physics/Collider.h"

namespace tc {

namespace {
constexpr double kWheelsAfterLeaving = 6.0;

bool yieldsTo(const GameObject& o) {
  return o.compareTag("Player") || o.compareTag("Enemy");
}
}  // namespace

RouteFollower* Traffic::follower() const {
  if (auto* f = gameObject().getComponent<RouteFollower>()) return f;
  return gameObject().getComponentInChildren<RouteFollower>();
}

void Traffic::setWheels(bool on) {
  std::vector<AutoMoveAndRotate*> wheels;
  gameObject().getComponentsInChildren<AutoMoveAndRotate>(wheels);
  for (auto* w : wheels) w->setEnabled(on);
}

void Traffic::update() {
  glm::vec3 e = transform().localEulerAngles();
  // Only the yaw is kept, which removes any pitch or roll picked up since the last frame.
  transform().setLocalEulerAngles({0.0f, e.y, 0.0f});
}

void Traffic::onTriggerEnter(Collider& other) {
  Log::plain("Traffic Other: " + other.gameObject().tag());
  if (!compareTag("Enemy") || !yieldsTo(other.gameObject())) return;
  ++blockers_;
  if (RouteFollower* f = follower()) f->pause(0.0f);
  otherObj = &other.gameObject();
  setWheels(false);
}

void Traffic::onTriggerExit(Collider& other) {
  // The guard keeps the count from going negative when an exit arrives without a counted entry.
  if (compareTag("Enemy") && yieldsTo(other.gameObject()) && blockers_ > 0) --blockers_;
  invoke("resumeMove", kWheelsAfterLeaving);
}

void Traffic::resumeMove() {
  if (!compareTag("Enemy") || !otherObj || !yieldsTo(*otherObj)) return;
  setWheels(true);
  // With the default delay, a collider leaving at 10 s brings the wheels back at 16 s and the
  // route attempt at 17 s.
  invoke("resumeRoute", routeResumeDelay);
}

void Traffic::resumeRoute() {
  if (blockers_ > 0) return;  // still blocked; the next collider leaving schedules another try
  // Several exits can each schedule an attempt, so a follower that is already moving is left
  // alone.
  if (RouteFollower* f = follower(); f && f->paused()) f->resume();
}

void Traffic::fail() {
  if (gpm) gpm->fail("");
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Traffic, {
  c.field("gpm", &Traffic::gpm)
      .field("otherObj", &Traffic::otherObj)
      .field("routeResumeDelay", &Traffic::routeResumeDelay);
  c.op("resumeMove", &Traffic::resumeMove)
      .op("resumeRoute", &Traffic::resumeRoute)
      .op("fail", &Traffic::fail);
})
